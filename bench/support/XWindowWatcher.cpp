/*
 * Follows top-level windows through events on the root window, read over a private xcb connection.
 * The constructor subscribes, and the two wait methods then drain the event queue and sleep in
 * poll() until more arrives or the deadline passes. Both take from the same queue and drop what
 * does not match, so an event passed over by one wait is lost to the next. After a failed or
 * broken connection the waits return at once with their failure value.
 */
#include "XWindowWatcher.h"

#include <QDeadlineTimer>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>
#include <xcb/xcb.h>

namespace {

// xcb allocates replies and events with malloc, so they have to be released with free() and not
// delete.
struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T> using XcbReply = std::unique_ptr<T, FreeDeleter>;

} // namespace

XWindowWatcher::XWindowWatcher() {
    int screenNumber = 0;
    m_connection = xcb_connect(nullptr, &screenNumber);
    // xcb_connect() returns an object even on failure, which is why the error is asked for
    // separately and the destructor still disconnects.
    if (xcb_connection_has_error(m_connection))
        return;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    m_root = screens.data->root;
    // Top-level windows are children of the root while no window manager reparents them.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
    // Without the flush the subscription could sit in xcb's buffer while the watched program
    // already maps its window.
    xcb_flush(m_connection);
}

XWindowWatcher::~XWindowWatcher() {
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool XWindowWatcher::isConnected() const {
    return m_connection && !xcb_connection_has_error(m_connection);
}

// Costs a round trip to the server. The 0 argument creates the atom if no client has used the name
// yet, so XCB_ATOM_NONE means the request failed.
quint32 XWindowWatcher::atom(const char* name) {
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? quint32(reply->atom) : quint32(XCB_ATOM_NONE);
}

QString XWindowWatcher::title(quint32 window) {
    // The UTF-8 title is preferred, with the older property as fallback. The length 256 counts
    // 32-bit units, so up to 1024 bytes are read. A window destroyed meanwhile yields no reply and
    // thus an empty title.
    for (const quint32 property : {atom("_NET_WM_NAME"), quint32(XCB_ATOM_WM_NAME)}) {
        XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr));
        if (reply && reply->value_len > 0)
            return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                     xcb_get_property_value_length(reply.get()));
    }
    return QString();
}

quint32 XWindowWatcher::waitForMapped(const QString& wanted, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (isConnected()) {
        // The queue is emptied before sleeping because title() waits for replies and may pull
        // events off the socket into xcb's queue, where poll() would not notice them.
        while (xcb_generic_event_t* raw = xcb_poll_for_event(m_connection)) {
            XcbReply<xcb_generic_event_t> event(raw);
            // The top bit marks events sent by another client; masking it leaves the plain type.
            if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY)
                continue;
            const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
            // Menus and tooltips usually set override_redirect; testing it first also spares them
            // the round trips of title().
            if (!map->override_redirect && title(map->window) == wanted)
                return map->window;
        }
        const qint64 left = deadline.remainingTime();
        // Checked after the drain, so even a timeout of 0 looks at the events already there.
        if (left == 0)
            return 0;
        pollfd descriptor{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        ::poll(&descriptor, 1, int(left));
    }
    return 0;
}

bool XWindowWatcher::waitForUnmapped(quint32 window, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (isConnected()) {
        while (xcb_generic_event_t* raw = xcb_poll_for_event(m_connection)) {
            XcbReply<xcb_generic_event_t> event(raw);
            const int type = event->response_type & 0x7f;
            if (type == XCB_UNMAP_NOTIFY &&
                reinterpret_cast<const xcb_unmap_notify_event_t*>(event.get())->window == window)
                return true;
            // A window that was already unmapped is destroyed without another unmap event, so its
            // destruction has to end the wait too.
            if (type == XCB_DESTROY_NOTIFY &&
                reinterpret_cast<const xcb_destroy_notify_event_t*>(event.get())->window == window)
                return true;
        }
        const qint64 left = deadline.remainingTime();
        if (left == 0)
            return false;
        pollfd descriptor{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        ::poll(&descriptor, 1, int(left));
    }
    return false;
}

void XWindowWatcher::requestClose(quint32 window) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom("WM_PROTOCOLS");
    message.data.data32[0] = atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers the message to the client that created the
    // window.
    xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    // Nothing here waits for an answer, so the flush is what sends the request; waitForUnmapped()
    // can then tell whether the window went away.
    xcb_flush(m_connection);
}
