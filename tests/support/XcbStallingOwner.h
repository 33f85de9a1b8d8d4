#pragma once

#include <xcb/xcb.h>

// Another X program that takes the clipboard and then never answers: it owns the selection on
// a connection of its own whose events nobody reads, like a hung or stopped application.
class XcbStallingOwner {
public:
    XcbStallingOwner() = default;
    ~XcbStallingOwner();
    XcbStallingOwner(const XcbStallingOwner&) = delete;
    XcbStallingOwner& operator=(const XcbStallingOwner&) = delete;

    // Takes CLIPBOARD on $DISPLAY; false when the X server cannot be reached.
    bool takeClipboard();

private:
    xcb_connection_t* m_connection = nullptr;
};
