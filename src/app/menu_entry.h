#pragma once
// The set-up step of the menu entry: a palquin.desktop in the user's own
// applications folder that starts this copy of the program by its path.
// KWin grants its window list and fake input only to a program named so.

#include "app/desktop_setup.h"

#include <QByteArray>
#include <optional>

namespace palquin::app {

// The entry for this copy: the install's template, naming the program and
// its icon by absolute path. Nullopt for a path that an entry cannot hold
// (a line break or a tab).
std::optional<QByteArray> menuEntryFor(const QString& program);

StepOutcome installMenuEntry(const SetupPlace& place);
StepOutcome uninstallMenuEntry(const SetupPlace& place);

}  // namespace palquin::app
