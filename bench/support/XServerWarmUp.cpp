#include "XServerWarmUp.h"

#include <QByteArray>

#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace {

// Larger than any image the benchmarks copy, and within the 16 MB a BIG-REQUESTS request may
// carry.
constexpr int warmUpBytes = 8 * 1024 * 1024;

} // namespace

bool warmUpXServer() {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> owner(connection, &xcb_disconnect);
    if (xcb_connection_has_error(connection))
        return false;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    // Requests this large need BIG-REQUESTS; asking for the limit turns it on.
    if (xcb_get_maximum_request_length(connection) * 4u < uint32_t(warmUpBytes) + 1024u)
        return false;
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screens.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const QByteArray data(warmUpBytes, 'x');
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        uint32_t(data.size()), data.constData());
    xcb_delete_property(connection, window, XCB_ATOM_WM_NAME);
    xcb_destroy_window(connection, window);
    // A round trip: the server has done all of the above once it answers.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    return !xcb_connection_has_error(connection);
}
