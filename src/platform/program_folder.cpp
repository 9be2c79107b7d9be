/*
 * Takes the running executable's directory from Qt and claims the sole copy for that same path.
 */
#include "platform/program_folder.h"

#include <QCoreApplication>

namespace palquin::platform {

QString ExecutableFolder::path() const { return QCoreApplication::applicationDirPath(); }

SoleCopyClaim ExecutableFolder::claimSoleCopy() { return palquin::platform::claimSoleCopy(path()); }

}  // namespace palquin::platform
