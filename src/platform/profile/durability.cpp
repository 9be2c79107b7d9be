/*
 * Collects the paths of replaced files and syncs them together later. notePending() adds to two
 * sets and arranges a flush; flushPendingWrites() empties them and calls fsync. Thirty writes to
 * one file before the flush thus cost one sync of the file and one of its folder.
 */
#include "platform/profile/durability.h"

#include "platform/log.h"
#include "platform/profile.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace palquin::platform::profile {

namespace {

struct Pending {
    std::mutex mutex;
    QSet<QByteArray> files;
    QSet<QByteArray> folders;
    // Clears itself when the application object is destroyed, so a later one gets its own timer.
    QPointer<QCoreApplication> flushScheduledOn;
    bool exitHookInstalled = false;
};

Pending& pending()
{
    static Pending instance;
    return instance;
}

void sync(const QByteArray& path, int flags)
{
    const int fd = ::open(path.constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return;  // gone since: nothing of ours left to keep
    if (::fsync(fd) != 0)
        qCWarning(logFile, "syncing %s failed: %s", path.constData(), std::strerror(errno));
    ::close(fd);
}

}  // namespace

void notePending(const QByteArray& file, const QByteArray& folder)
{
    Pending& p = pending();
    std::lock_guard lock(p.mutex);
    p.files.insert(file);
    p.folders.insert(folder);
    if (!p.exitHookInstalled) {
        p.exitHookInstalled = true;
        // Registered after pending() has built its static, so at exit the hook runs before that
        // static is destroyed.
        std::atexit([] { flushPendingWrites(); });
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (app && p.flushScheduledOn != app) {
        p.flushScheduledOn = app;
        QTimer::singleShot(0, app, [] { flushPendingWrites(); });
    }
}

int pendingCount()
{
    Pending& p = pending();
    std::lock_guard lock(p.mutex);
    return int(p.files.size());
}

void flushPendingWrites()
{
    Pending& p = pending();
    QSet<QByteArray> files;
    QSet<QByteArray> folders;
    {
        std::lock_guard lock(p.mutex);
        // Taken out under the lock and synced outside it, so that notePending() never waits for
        // the disk.
        files.swap(p.files);
        folders.swap(p.folders);
        // Lets the next notePending() schedule a new flush.
        p.flushScheduledOn = nullptr;
    }
    for (const QByteArray& file : std::as_const(files))
        sync(file, O_RDONLY);
    // The folder holds the rename: sync it after the data it points to.
    for (const QByteArray& folder : std::as_const(folders))
        sync(folder, O_RDONLY | O_DIRECTORY);
}

}  // namespace palquin::platform::profile
