#pragma once

#include <QDeadlineTimer>

struct wl_display;

// wl_display_roundtrip() waits forever on a compositor that stopped answering; this one gives up
// at a deadline. Dispatches the default queue while it waits.
class WaylandRoundtrip {
public:
    WaylandRoundtrip() = delete;

    // True when the compositor answered every request sent before the call in time.
    static bool run(wl_display* display, QDeadlineTimer deadline);
    // Sends every queued request, waiting for room in the socket until the deadline.
    static bool flush(wl_display* display, QDeadlineTimer deadline);
};
