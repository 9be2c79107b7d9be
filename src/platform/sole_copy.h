#pragma once

#include "platform/platform.h"

#include <QString>

namespace palquin::platform {

// Claims the right to run for the program in `folder`, for the life of the
// process. The claim is a lock held by the kernel on a file of the user's
// own in `folder`, so a copy that crashed or was killed never blocks the
// next start. It is refused, rather than made where it could not hold, when
// another user may write the folder or one it is in, or when the lock file
// is not the plain file a claim makes.
SoleCopyClaim claimSoleCopy(const QString& folder);

}  // namespace palquin::platform
