/*
 * Tells versions of a file apart by device, inode, size and two times from its stat(), and judges
 * whether those times are old enough before a read for the stamp to be relied on.
 */
#include "profile/file_stamp.h"

#include <algorithm>
#include <cstdint>

namespace palquin::profile {

namespace {

// Well above the coarsest kernel tick (10 ms at 100 Hz).
constexpr std::int64_t kTimeGranularityNs = 50'000'000;

std::int64_t nanoseconds(const timespec& t)
{
    return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

bool same(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

bool operator==(const FileStamp& a, const FileStamp& b)
{
    return a.device == b.device && a.inode == b.inode && a.size == b.size
        && same(a.modified, b.modified) && same(a.changed, b.changed);
}

FileStamp stampOf(const struct stat& st)
{
    return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

timespec now()
{
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return t;
}

bool isSettled(const FileStamp& stamp, const timespec& readAt)
{
    // Changed at 10.000 s and read at 10.030 s gives 10.000 < 9.980, not settled; read at 10.060 s
    // gives 10.000 < 10.010, settled.
    const std::int64_t newest = std::max(nanoseconds(stamp.modified), nanoseconds(stamp.changed));
    return newest < nanoseconds(readAt) - kTimeGranularityNs;
}

}  // namespace palquin::profile
