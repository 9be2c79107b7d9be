#pragma once
// The set-up step of the GNOME Shell extension through which the program
// pastes on GNOME: each build of it, from the program's own
// share/gnome-shell/extensions/, copied into the user's extensions folder
// with a `program` file naming this copy (the extension answers no other),
// and enabled. The shell loads it at the next login.

#include "app/desktop_setup.h"

namespace palquin::app {

StepOutcome installShellExtension(const SetupPlace& place);
StepOutcome uninstallShellExtension(const SetupPlace& place);

}  // namespace palquin::app
