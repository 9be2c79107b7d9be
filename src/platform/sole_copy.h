#pragma once

#include <QString>

namespace palquin::platform {

// What a start is told when it claims the right to run.
struct SoleCopyClaim {
    enum Outcome {
        Claimed,  // this copy runs (also when the folder takes no lock at all)
        AnotherCopyRuns,  // a running copy of the same folder holds the claim
        // Another user may write `place` (the program's folder or one it is
        // in): they could take the claim away and let two copies run.
        FolderOpenToOthers,
        // The lock file at `place` is not the plain file of the user's own
        // that a claim makes: a link, a pipe, a folder, another user's file.
        LockNotOurs,
    };
    Outcome outcome = Claimed;
    QString place;  // the folder or file to put right
};

// Claims the right to run for the program in `folder`, for the life of the
// process. The claim is a lock held by the kernel on a file of the user's
// own in `folder`, so a copy that crashed or was killed never blocks the
// next start. It is refused, rather than made where it could not hold, when
// another user may write the folder or one it is in, or when the lock file
// is not the plain file a claim makes.
SoleCopyClaim claimSoleCopy(const QString& folder);

}  // namespace palquin::platform
