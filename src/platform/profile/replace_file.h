#pragma once
// Replacing a file as a whole, atomically: the new text goes to a temporary
// file beside it, which is then renamed over it. Whatever stops the process,
// and whenever, the file is the old version or the new one, never a part.

#include "platform/profile/file_stamp.h"

#include <QByteArray>
#include <QByteArrayView>

#include <initializer_list>
#include <optional>

namespace palquin::platform::profile {

struct Replaced {
    bool done = false;
    // The new file's stamp, when it is sure to be the file we wrote.
    std::optional<FileStamp> stamp;
};

// Makes `target` (a file in `folder`) hold the concatenated `parts`.
// `previous` is the stat of the file replaced, whose mode and owner the new
// one keeps; without one the file is new and gets mode 0600. On failure the
// temporary file is gone and `target` is as it was.
Replaced replaceFile(const QByteArray& target, const QByteArray& folder,
                     std::initializer_list<QByteArrayView> parts, const struct stat* previous);

// Temporary files are named ".<name>.tmp-<pid>-<random>". Removes those that a
// writer which died before its rename left in `folder`. The folder is listed
// only when it changed since our last write there (one stat otherwise): a
// writer that died there must have changed it.
void removeStaleTemporaries(const QByteArray& folder, const QByteArray& fileName);

}  // namespace palquin::platform::profile
