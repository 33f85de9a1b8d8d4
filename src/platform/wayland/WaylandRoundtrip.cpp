/*
 * Waits for the compositor's answer under a deadline. run() queues a sync request whose callback
 * sets a flag on its stack, then loops: dispatch what is queued, flush, poll, read. When the
 * socket is full, flush() waits on the same deadline.
 */
#include "WaylandRoundtrip.h"

#include "FdWait.h"

#include <wayland-client.h>

#include <cerrno>
#include <poll.h>

namespace {

void markDone(void* data, wl_callback* /*callback*/, uint32_t /*serial*/) {
    *static_cast<bool*>(data) = true;
}

const wl_callback_listener doneListener = {markDone};

} // namespace

bool WaylandRoundtrip::flush(wl_display* display, QDeadlineTimer deadline) {
    while (wl_display_flush(display) < 0) {
        if (errno != EAGAIN)
            return false;
        if (!FdWait::until(wl_display_get_fd(display), POLLOUT, deadline))
            return false;
    }
    return true;
}

bool WaylandRoundtrip::run(wl_display* display, QDeadlineTimer deadline) {
    bool done = false;
    wl_callback* callback = wl_display_sync(display);
    wl_callback_add_listener(callback, &doneListener, &done);

    bool ok = true;
    while (!done) {
        while (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0) {
                ok = false;
                break;
            }
        }
        // Without an error, the loop above ended on a successful prepare_read, which must be
        // matched by a read or a cancel.
        if (!ok || done) {
            if (ok)
                wl_display_cancel_read(display);
            break;
        }
        if (!flush(display, deadline) || !FdWait::until(wl_display_get_fd(display), POLLIN, deadline)) {
            wl_display_cancel_read(display);
            ok = false;
            break;
        }
        if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0) {
            ok = false;
            break;
        }
    }
    // Destroyed on failure too: a late answer would otherwise write to done after it left the
    // stack.
    wl_callback_destroy(callback);
    return ok && done;
}
