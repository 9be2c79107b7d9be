#include "platform/sole_copy.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace palquin::platform {

bool claimSoleCopy(const QString& folder)
{
    // The main window claims again each time it is built anew; the claim this
    // process already holds stays its own.
    static QString claimedFolder;
    if (!claimedFolder.isNull() && claimedFolder == folder)
        return true;

    // The lock is on the program's folder itself: no shared folder is
    // involved, so no other user can put something in its place, and every
    // path to the folder (a link, another spelling) meets the same lock.
    // Deliberately never closed: the lock lasts exactly as long as the process.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return true;  // no folder to lock: never stop the user from working
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        claimedFolder = folder;
        return true;
    }
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    return !held;
}

}  // namespace palquin::platform
