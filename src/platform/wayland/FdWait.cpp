/*
 * Waits on one descriptor with poll(), working out the time left anew on each pass.
 */
#include "FdWait.h"

#include <cerrno>
#include <poll.h>

bool FdWait::until(int fd, short events, QDeadlineTimer deadline) {
    for (;;) {
        pollfd entry{fd, events, 0};
        const qint64 remaining = deadline.remainingTime();
        // A 150 s deadline is polled as 60, 60 and 30 s; a negative remainder, meaning forever,
        // becomes poll's endless -1.
        const int timeout = remaining < 0 ? -1 : int(qMin<qint64>(remaining, 60'000));
        const int ready = poll(&entry, 1, timeout);
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
        if (deadline.hasExpired())
            return false;
    }
}
