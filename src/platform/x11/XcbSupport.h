#pragma once

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <cstring>
#include <memory>

// xcb hands out replies and events in malloc'ed memory.
template <typename T> using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T> XcbReply<T> owned(T* reply) {
    return XcbReply<T>(reply, &std::free);
}

// The atom of that name, made when the server does not know it yet; XCB_NONE when the
// connection has failed.
inline xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    const auto reply = owned(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_NONE);
}

// Asks XFixes to tell of every change of the selection's owner, the owner's window or client
// going away included, in events to `window`. Waited for, so that every change made by any client
// after this returns is told: the server does not order requests across connections.
inline bool watchSelectionOwner(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t selection) {
    const xcb_void_cookie_t selected = xcb_xfixes_select_selection_input_checked(
        connection, window, selection,
        XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
            XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
            XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    if (xcb_generic_error_t* error = xcb_request_check(connection, selected)) {
        std::free(error);
        return false;
    }
    return true;
}
