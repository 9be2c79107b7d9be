#pragma once
// The clock the windows time their waits by.

#include <QtGlobal>

namespace palquin::platform {

class Clock {
public:
    virtual ~Clock() = default;

    // Milliseconds on a monotonic counter. (Nothing sleeps: the windows
    // wait on timers, so that the event loop keeps turning.)
    virtual quint32 tickCount() = 0;
};

class SystemClock final : public Clock {
public:
    // Wraps like a 32-bit millisecond counter; callers compare differences.
    quint32 tickCount() override;
};

}  // namespace palquin::platform
