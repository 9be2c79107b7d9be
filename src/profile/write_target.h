#pragma once
// Where a write to the data file lands, and whether it may.

#include <QByteArray>

#include <optional>
#include <sys/stat.h>

namespace palquin::profile {

struct WriteTarget {
    QByteArray file;  // absolute: the path itself, or the target of a link there
    QByteArray folder;  // the file's folder, where its temporary file goes
    std::optional<struct stat> existing;  // the file as it is; none for a new one
};

// Nothing when the write must fail: `path` is a directory or other non-file,
// a dangling link, or a file or folder that the user may not write. Root
// passes every access() check, so a missing owner write bit also refuses: a
// user who took it away meant the file to stay as it is. errno then tells
// why: ENOENT for a link to nothing, ELOOP, EISDIR or EINVAL for a path that
// leads to no file, EPERM for a file the user may not write, EACCES for its
// folder, EROFS...
std::optional<WriteTarget> resolveWriteTarget(const QByteArray& path);

}  // namespace palquin::profile
