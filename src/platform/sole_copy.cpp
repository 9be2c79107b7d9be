#include "platform/sole_copy.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace palquin::platform {

namespace {

// A folder only this user can write, so no other user can take the lock away
// or plant a file in its place.
QString privateRuntimeFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat st {};
    if (!runtime.isEmpty() && ::stat(runtime.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == ::getuid() && (st.st_mode & 077) == 0)
        return QString::fromLocal8Bit(runtime);

    const QByteArray fallback = QDir::tempPath().toLocal8Bit() + "/palquin-" +
                                QByteArray::number(::getuid());
    ::mkdir(fallback.constData(), 0700);
    if (::lstat(fallback.constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
        return {};
    return QString::fromLocal8Bit(fallback);
}

}  // namespace

bool claimSoleCopy(const QString& folder)
{
    // The main window claims again each time it is built anew; the claim this
    // process already holds stays its own.
    static QString claimedFolder;
    if (!claimedFolder.isNull() && claimedFolder == folder)
        return true;

    const QString runtime = privateRuntimeFolder();
    if (runtime.isEmpty())
        return true;  // nowhere safe to keep the lock: never stop the user from working

    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QByteArray key =
        QCryptographicHash::hash((canonical.isEmpty() ? folder : canonical).toUtf8(),
                                 QCryptographicHash::Sha256)
            .toHex()
            .left(32);
    const QByteArray path = runtime.toLocal8Bit() + "/palquin-" + key + ".lock";

    // Deliberately never closed: the lock lasts exactly as long as the process.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return true;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        claimedFolder = folder;
        return true;
    }
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    return !held;
}

}  // namespace palquin::platform
