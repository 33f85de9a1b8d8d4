#include "XcbStallingOwner.h"

#include <cstdlib>
#include <cstring>

XcbStallingOwner::~XcbStallingOwner() {
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool XcbStallingOwner::takeClipboard() {
    m_connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_connection))
        return false;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    const xcb_window_t window = xcb_generate_id(m_connection);
    xcb_create_window(m_connection, 0, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const char name[] = "CLIPBOARD";
    xcb_intern_atom_reply_t* clipboard = xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, std::strlen(name), name), nullptr);
    if (!clipboard)
        return false;
    xcb_set_selection_owner(m_connection, window, clipboard->atom, XCB_CURRENT_TIME);
    std::free(clipboard);
    // A round trip, so the selection is ours when this returns.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    return true;
}
