/*
 * Reduces the system's monotonic time to a 32-bit millisecond count.
 */
#include "platform/clock.h"

#include <time.h>

namespace palquin::platform {

quint32 SystemClock::tickCount()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The sum is made in 64 bits and then cut, so it comes round to 0 after 2^32 ms, about 49.7
    // days.
    return static_cast<quint32>(static_cast<quint64>(now.tv_sec) * 1000u
                                + static_cast<quint64>(now.tv_nsec) / 1000000u);
}

}  // namespace palquin::platform
