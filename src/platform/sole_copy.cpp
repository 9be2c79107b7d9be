#include "platform/sole_copy.h"

#include "platform/log.h"

#include <QFile>

#include <cstring>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace palquin::platform {

bool claimSoleCopy(const QString& folder)
{
    // The main window claims again each time it is built anew; the claim this
    // process already holds stays its own.
    static QString claimedFolder;
    if (!claimedFolder.isNull() && claimedFolder == folder)
        return true;

    // The lock is on a file of the user's own beside date.ini: no shared
    // folder is involved, so no other user can put something in its place,
    // and with mode 0600 no other user can open it to hold the lock and keep
    // the program from starting (as a lock on the folder itself allows anyone
    // who may read the folder). Never a link, never anything but a file.
    // Deliberately never closed: the lock lasts exactly as long as the process.
    const QByteArray path = QFile::encodeName(folder) + "/.palquin.lock";
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        qCWarning(logFile, "no running-copy lock: %s: %s", path.constData(), std::strerror(errno));
        return true;  // no lock to take: never stop the user from working
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        qCWarning(logFile, "no running-copy lock: %s is not a file of ours", path.constData());
        ::close(fd);
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        claimedFolder = folder;
        return true;
    }
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    return !held;
}

}  // namespace palquin::platform
