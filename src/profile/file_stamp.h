#pragma once
// What tells one version of a file from another without reading it: device,
// inode, size and both change times to the nanosecond, from one stat().

#include <sys/stat.h>
#include <time.h>

namespace palquin::profile {

struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    friend bool operator==(const FileStamp& a, const FileStamp& b);
    friend bool operator!=(const FileStamp& a, const FileStamp& b) { return !(a == b); }
};

FileStamp stampOf(const struct stat& st);

timespec now();

// Whether any later change to the file is sure to change its stamp. File
// times come from a clock that only moves every few milliseconds, so a file
// changed just before it was read may be changed again, with the same size,
// and keep the same times. A version read at `readAt` is trusted only when it
// is older than that by a safe margin; a younger one is read again to check.
bool isSettled(const FileStamp& stamp, const timespec& readAt);

}  // namespace palquin::profile
