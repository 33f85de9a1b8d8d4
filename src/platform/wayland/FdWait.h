#pragma once

#include <QDeadlineTimer>

// A bounded poll() on one descriptor that outlasts signal interruptions (child processes end
// while we wait).
class FdWait {
public:
    FdWait() = delete;

    // True when fd is ready for events (or has hung up / failed) before the deadline.
    static bool until(int fd, short events, QDeadlineTimer deadline);
};
