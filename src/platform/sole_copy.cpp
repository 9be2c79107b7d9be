#include "platform/sole_copy.h"

#include "log/log.h"

#include <QFile>

#include <cstdlib>
#include <cstring>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace palquin::platform {

namespace {

constexpr char kLockName[] = ".palquin.lock";

// No user but us has the group, first or as a further group: Debian gives
// each user such a group of their own, and a umask of 002 then makes their
// folders group-writable at no risk.
bool groupOfOurOwn(gid_t gid)
{
    const uid_t me = ::geteuid();
    const passwd* own = ::getpwuid(me);
    const group* members = ::getgrgid(gid);
    if (!own || !members)
        return false;
    const QByteArray name(own->pw_name);  // the next look-up overwrites it
    bool ours = own->pw_gid == gid;
    for (char** member = members->gr_mem; *member; ++member) {
        if (name != *member)
            return false;
        ours = true;
    }
    ::setpwent();
    while (const passwd* user = ::getpwent()) {
        if (user->pw_gid == gid && user->pw_uid != me) {
            ours = false;
            break;
        }
    }
    ::endpwent();
    return ours;
}

// Whether another user could change what the folder holds, judged as ssh
// judges the folders of a key: its owner must be us (or root, for a folder
// the program's is in), and no one else may write it. In a sticky folder no
// one else may move what is ours, which serves for a folder it is in; in the
// program's own, anyone could still make the lock file first.
bool othersMayChange(const struct stat& folder, bool around)
{
    if (folder.st_uid != ::geteuid() && !(around && folder.st_uid == 0))
        return true;
    if (around && (folder.st_mode & S_ISVTX))
        return false;
    if (folder.st_mode & S_IWOTH)
        return true;
    return (folder.st_mode & S_IWGRP) && !groupOfOurOwn(folder.st_gid);
}

// The lock file a claim makes: a plain file of ours, under no other name,
// that no one else may open (who may open it may hold the lock).
bool madeByAClaim(const struct stat& file)
{
    return S_ISREG(file.st_mode) && file.st_uid == ::geteuid() && file.st_nlink == 1
        && (file.st_mode & 077) == 0;
}

// The first folder that `folder` (a path without links) is in, from the
// nearest out, which another user may change; empty when there is none.
QByteArray folderAroundOpenToOthers(const QByteArray& folder)
{
    QByteArray around = folder;
    while (around.size() > 1) {
        const qsizetype slash = around.lastIndexOf('/');
        around = slash <= 0 ? QByteArray("/") : around.left(slash);
        struct stat st {};
        if (::lstat(around.constData(), &st) != 0 || othersMayChange(st, true))
            return around;
    }
    return {};
}

// The claim in the open folder `dir`, whose own owner and mode passed.
SoleCopyClaim claimIn(int dir, const QString& folder)
{
    const QString lockPath = folder + QLatin1Char('/') + QLatin1String(kLockName);
    const QByteArray lockName = QFile::encodeName(lockPath);
    // A copy that opened the file just before another (of ours) put a new one
    // in its place has locked a file no start looks at: it looks again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Never a link, and a pipe must not hang the open. Read access is all
        // a lock needs.
        const int fd = ::openat(dir, kLockName,
                                O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == ELOOP || errno == EISDIR || errno == ENXIO) {
                qCWarning(logFile, "no running-copy lock: %s is no file", lockName.constData());
                return {SoleCopyClaim::LockNotOurs, lockPath};
            }
            // Where we cannot make the file, no one else can either.
            qCWarning(logFile, "no running-copy lock: %s: %s", lockName.constData(),
                      std::strerror(errno));
            return {};
        }
        struct stat locked {};
        if (::fstat(fd, &locked) != 0 || !madeByAClaim(locked)) {
            qCWarning(logFile, "no running-copy lock: %s is not a file of ours",
                      lockName.constData());
            ::close(fd);
            return {SoleCopyClaim::LockNotOurs, lockPath};
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK)
                return {SoleCopyClaim::AnotherCopyRuns, {}};
            qCWarning(logFile, "no running-copy lock: %s: %s", lockName.constData(),
                      std::strerror(error));
            return {};  // no lock to take: never stop the user from working
        }
        // The lock counts only while the name still leads to the locked file.
        struct stat named {};
        if (::fstatat(dir, kLockName, &named, AT_SYMLINK_NOFOLLOW) == 0
            && named.st_dev == locked.st_dev && named.st_ino == locked.st_ino
            && ::fstat(fd, &locked) == 0 && locked.st_nlink == 1)
            return {};  // deliberately never closed: the lock lasts as long as the process
        ::close(fd);
    }
    return {SoleCopyClaim::LockNotOurs, lockPath};
}

}  // namespace

SoleCopyClaim claimSoleCopy(const QString& folder)
{
    // The main window claims again each time it is built anew; the claim this
    // process already holds stays its own.
    static QString claimedFolder;
    if (!claimedFolder.isNull() && claimedFolder == folder)
        return {};

    const QByteArray path = QFile::encodeName(folder);
    char* resolved = ::realpath(path.constData(), nullptr);
    if (!resolved) {
        qCWarning(logFile, "no running-copy lock: %s: %s", path.constData(), std::strerror(errno));
        return {};
    }
    const QByteArray real(resolved);
    std::free(resolved);
    const QByteArray around = folderAroundOpenToOthers(real);
    if (!around.isEmpty()) {
        qCWarning(logFile, "no running-copy lock: others may change %s", around.constData());
        return {SoleCopyClaim::FolderOpenToOthers, QFile::decodeName(around)};
    }
    // The folder judged is the folder the lock is made in.
    const int dir = ::open(real.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) {
        qCWarning(logFile, "no running-copy lock: %s: %s", path.constData(), std::strerror(errno));
        return {};
    }
    struct stat st {};
    SoleCopyClaim claim;
    if (::fstat(dir, &st) != 0) {
        qCWarning(logFile, "no running-copy lock: %s: %s", path.constData(), std::strerror(errno));
    } else if (othersMayChange(st, false)) {
        qCWarning(logFile, "no running-copy lock: others may change %s", path.constData());
        claim = {SoleCopyClaim::FolderOpenToOthers, folder};
    } else {
        claim = claimIn(dir, folder);
    }
    ::close(dir);
    if (claim.outcome == SoleCopyClaim::Claimed)
        claimedFolder = folder;
    return claim;
}

}  // namespace palquin::platform
