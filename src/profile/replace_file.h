#pragma once
// Replacing a file as a whole, atomically and durably: the new text goes to a
// temporary file beside it, which is synced to disk, renamed over it, and
// the folder synced after it. Whatever stops the process, and whenever, the
// file is the old version or the new one, never a part; a power cut after a
// replace that succeeded keeps the new one.

#include "profile/file_stamp.h"

#include <QByteArray>
#include <QByteArrayView>

#include <initializer_list>
#include <optional>
#include <sys/types.h>
#include <sys/uio.h>

namespace palquin::profile {

// The steps of a replace that fail on a working system (a full disk, an I/O
// error), as calls that tests can make fail one by one.
struct ReplaceSteps {
    ssize_t (*write)(int fd, const iovec* chunks, int count);
    int (*syncFile)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*syncFolder)(int fd);
};
ReplaceSteps& replaceSteps();

struct Replaced {
    bool done = false;
    int error = 0;  // errno of the step that failed
    // The rename was made and a later step failed: the file holds the new
    // text, and the caller puts the old one back.
    bool renamed = false;
    // The new file's stamp, when it is sure to be the file we wrote.
    std::optional<FileStamp> stamp;
};

// Makes `target` (a file in `folder`) hold the concatenated `parts`.
// `previous` is the stat of the file replaced, whose mode and owner the new
// one keeps; without one the file is new and gets mode 0600. On failure the
// temporary file is gone and, unless `renamed`, `target` is as it was.
Replaced replaceFile(const QByteArray& target, const QByteArray& folder,
                     std::initializer_list<QByteArrayView> parts, const struct stat* previous);

// Temporary files are named ".<name>.tmp-<pid>-<random>". Removes those that a
// writer which died before its rename left in `folder`. The folder is listed
// only when it changed since our last write there (one stat otherwise): a
// writer that died there must have changed it.
void removeStaleTemporaries(const QByteArray& folder, const QByteArray& fileName);

// The same at start-up, whatever the folder's state: those older than
// `before` whose writer is gone.
void removeTemporariesOfDeadWriters(const QByteArray& folder, const QByteArray& fileName,
                                    const timespec& before);

}  // namespace palquin::profile
