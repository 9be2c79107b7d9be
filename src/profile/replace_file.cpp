#include "profile/replace_file.h"

#include "log/log.h"

#include <QHash>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/uio.h>
#include <unistd.h>

#include <vector>

namespace palquin::profile {

namespace {

QByteArray fileNameOf(const QByteArray& path) { return path.mid(path.lastIndexOf('/') + 1); }

QByteArray temporaryPrefix(const QByteArray& fileName) { return '.' + fileName + ".tmp-"; }

// errno of a write that stopped short and told nothing: no space left.
int writeAll(int fd, std::initializer_list<QByteArrayView> parts)
{
    std::vector<iovec> chunks;
    for (const QByteArrayView part : parts) {
        if (!part.isEmpty())
            chunks.push_back({const_cast<char*>(part.data()), size_t(part.size())});
    }
    size_t next = 0;
    while (next < chunks.size()) {
        const int count = int(std::min<size_t>(chunks.size() - next, IOV_MAX));
        const ssize_t written = replaceSteps().write(fd, chunks.data() + next, count);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;  // a full disk, a quota, a size limit...
        }
        if (written == 0)
            return ENOSPC;
        size_t left = size_t(written);
        while (next < chunks.size() && left >= chunks[next].iov_len)
            left -= chunks[next++].iov_len;
        if (left > 0) {
            chunks[next].iov_base = static_cast<char*>(chunks[next].iov_base) + left;
            chunks[next].iov_len -= left;
        }
    }
    return 0;
}

int syncFolder(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = replaceSteps().syncFolder(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

bool isStaleTemporary(DIR* dir, const QByteArray& name, const QByteArray& prefix,
                      const timespec* before)
{
    if (!name.startsWith(prefix))
        return false;
    const qsizetype dash = name.indexOf('-', prefix.size());
    bool isNumber = false;
    const pid_t writer = pid_t(name.mid(prefix.size(), dash - prefix.size()).toLong(&isNumber));
    if (dash < 0 || !isNumber || writer <= 0)
        return false;
    if (before) {
        struct stat st {};
        if (::fstatat(::dirfd(dir), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0
            || st.st_mtim.tv_sec > before->tv_sec
            || (st.st_mtim.tv_sec == before->tv_sec && st.st_mtim.tv_nsec >= before->tv_nsec))
            return false;
    }
    // A writer still running elsewhere may be about to rename its file.
    // Our own pid here is a dead writer's that was reused: we have no
    // write under way while we scan.
    return writer == ::getpid() || (::kill(writer, 0) != 0 && errno == ESRCH);
}

void removeTemporaries(const QByteArray& folder, const QByteArray& fileName, const timespec* before)
{
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    const QByteArray prefix = temporaryPrefix(fileName);
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (isStaleTemporary(dir, name, prefix, before))
            ::unlinkat(::dirfd(dir), name.constData(), 0);
    }
    ::closedir(dir);
}

// Opens a new temporary file beside the target; never one that exists.
int createTemporary(const QByteArray& folder, const QByteArray& fileName, QByteArray* path)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        *path = folder + '/' + temporaryPrefix(fileName) + QByteArray::number(::getpid()) + '-'
            + QByteArray::number(QRandomGenerator::global()->generate(), 16);
        const int fd =
            ::open(path->constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// The folder as it was right after our last write there, per folder.
QHash<QByteArray, FileStamp>& foldersAfterOurWrites()
{
    static pid_t owner = 0;
    static QHash<QByteArray, FileStamp> folders;
    if (owner != ::getpid()) {  // a forked child has written nothing yet
        owner = ::getpid();
        folders.clear();
    }
    return folders;
}

std::optional<FileStamp> folderStamp(const QByteArray& folder)
{
    struct stat st {};
    if (::stat(folder.constData(), &st) != 0)
        return std::nullopt;
    return stampOf(st);
}

// Gives the new file the old one's mode and owner, or 0600 when there was
// none (the umask may have narrowed it). `created` is the new file's stat.
bool takeAttributes(int fd, const struct stat& created, const struct stat* previous)
{
    const mode_t mode = previous ? previous->st_mode & 07777 : 0600;
    // The owner stays where permitted (root, or a group of ours); chown goes
    // first since it may clear set-id bits that fchmod then restores.
    if (previous && (previous->st_uid != created.st_uid || previous->st_gid != created.st_gid)) {
        if (::fchown(fd, previous->st_uid, previous->st_gid) != 0)
            (void)::fchown(fd, uid_t(-1), previous->st_gid);
        return ::fchmod(fd, mode) == 0;
    }
    return (created.st_mode & 07777) == mode || ::fchmod(fd, mode) == 0;
}

}  // namespace

namespace {
Replaced failed(int error) { return {false, error, false, std::nullopt}; }
}  // namespace

ReplaceSteps& replaceSteps()
{
    static ReplaceSteps steps{::writev, ::fsync, ::rename, ::fsync};
    return steps;
}

Replaced replaceFile(const QByteArray& target, const QByteArray& folder,
                     std::initializer_list<QByteArrayView> parts, const struct stat* previous)
{
    const QByteArray fileName = fileNameOf(target);
    removeStaleTemporaries(folder, fileName);

    QByteArray temporary;
    const int fd = createTemporary(folder, fileName, &temporary);
    if (fd < 0) {
        qCWarning(logFile, "no temporary file beside %s: %s", target.constData(),
                  std::strerror(errno));
        return failed(errno);
    }
    struct stat written {};
    int error = ::fstat(fd, &written) == 0 && takeAttributes(fd, written, previous) ? 0 : errno;
    if (!error)
        error = writeAll(fd, parts);
    // Synced before the rename, so that the name never leads to a file whose
    // text is not on the disk yet. close() is checked too: some file systems
    // report a failed write only there.
    if (!error && replaceSteps().syncFile(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && !error)
        error = errno;
    if (!error && replaceSteps().rename(temporary.constData(), target.constData()) != 0)
        error = errno;
    if (error) {
        qCWarning(logFile, "replacing %s failed: %s", target.constData(), std::strerror(error));
        ::unlink(temporary.constData());
        return failed(error);
    }
    // The folder holds the rename.
    if (const int folderError = syncFolder(folder)) {
        qCWarning(logFile, "syncing the folder of %s failed: %s", target.constData(),
                  std::strerror(folderError));
        return {false, folderError, true, std::nullopt};
    }
    if (const std::optional<FileStamp> stamp = folderStamp(folder))
        foldersAfterOurWrites().insert(folder, *stamp);
    // rename() changes the file's ctime, so the stamp is taken afterwards, and
    // kept only if the name still leads to the inode we wrote.
    Replaced replaced{true, 0, false, std::nullopt};
    struct stat now {};
    off_t size = 0;
    for (const QByteArrayView part : parts)
        size += part.size();
    if (::stat(target.constData(), &now) == 0 && now.st_dev == written.st_dev
        && now.st_ino == written.st_ino && now.st_size == size)
        replaced.stamp = stampOf(now);
    return replaced;
}

void removeStaleTemporaries(const QByteArray& folder, const QByteArray& fileName)
{
    const auto& seen = foldersAfterOurWrites();
    const auto known = seen.constFind(folder);
    if (known != seen.cend() && folderStamp(folder) == *known)
        return;
    removeTemporaries(folder, fileName, nullptr);
}

void removeTemporariesOfDeadWriters(const QByteArray& folder, const QByteArray& fileName,
                                    const timespec& before)
{
    removeTemporaries(folder, fileName, &before);
}

}  // namespace palquin::profile
