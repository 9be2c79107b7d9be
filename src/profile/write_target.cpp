/*
 * Settles a path in one of two ways, as an entry that exists or as a new name in an existing
 * folder, and then puts both through the same folder check. A failure comes back as an empty
 * optional with its reason in errno, so a call added before such a return must not disturb errno.
 */
#include "profile/write_target.h"

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

namespace palquin::profile {

namespace {

bool writable(const QByteArray& path, const struct stat& st, int mode)
{
    // No system call has failed at this point, so errno is set by hand.
    if (!(st.st_mode & S_IWUSR)) {
        errno = EACCES;
        return false;
    }
    return ::access(path.constData(), mode) == 0;
}

std::optional<WriteTarget> refused(int error)
{
    errno = error;
    return std::nullopt;
}

std::optional<QByteArray> realPath(const QByteArray& path)
{
    char* resolved = ::realpath(path.constData(), nullptr);
    if (!resolved)
        return std::nullopt;
    QByteArray result(resolved);
    std::free(resolved);
    return result;
}

}  // namespace

std::optional<WriteTarget> resolveWriteTarget(const QByteArray& path)
{
    WriteTarget target;
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0) {
        // A link is written through: its target is replaced, the link stays.
        const bool plain = !S_ISLNK(st.st_mode) && path.startsWith('/');
        // A relative path is resolved too, so that the split at the last slash below finds one.
        const std::optional<QByteArray> file = plain ? path : realPath(path);
        // After lstat, `st` may describe the link itself; the checks below need the file it leads
        // to.
        if (!file || (!plain && ::stat(file->constData(), &st) != 0))
            return std::nullopt;
        if (!S_ISREG(st.st_mode))
            return refused(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        // EPERM tells the file from its folder (EACCES), so that the user
        // learns which of the two to put right.
        if (!writable(*file, st, W_OK))
            return refused(errno == EACCES ? EPERM : errno);
        target.file = *file;
        target.existing = st;
    } else if (errno == ENOENT) {
        const qsizetype slash = path.lastIndexOf('/');
        const QByteArray folder = slash < 0 ? QByteArray(".")
            : slash == 0                    ? QByteArray("/")
                                            : path.left(slash);
        const std::optional<QByteArray> realFolder = realPath(folder);
        if (!realFolder)
            return std::nullopt;
        // For "a.ini", slash is -1 and mid(0) keeps the whole name; a root folder becomes empty,
        // giving "/a.ini" and not "//a.ini".
        target.file = (*realFolder == "/" ? QByteArray() : *realFolder) + '/' + path.mid(slash + 1);
    } else {
        return std::nullopt;
    }

    const qsizetype slash = target.file.lastIndexOf('/');
    target.folder = slash == 0 ? QByteArray("/") : target.file.left(slash);
    struct stat folder {};
    if (::stat(target.folder.constData(), &folder) != 0)
        return std::nullopt;
    if (!S_ISDIR(folder.st_mode))
        return refused(ENOTDIR);
    // Creating or renaming an entry needs both write and search permission on the folder.
    if (!writable(target.folder, folder, W_OK | X_OK))
        return std::nullopt;
    return target;
}

}  // namespace palquin::profile
