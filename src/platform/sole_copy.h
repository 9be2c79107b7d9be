#pragma once

#include <QString>

namespace palquin::platform {

// Claims the right to run for the program in `folder`, for the life of the
// process. False when another running copy of the same folder holds it.
// The claim is a lock held by the kernel, so a copy that crashed or was
// killed never blocks the next start.
bool claimSoleCopy(const QString& folder);

}  // namespace palquin::platform
