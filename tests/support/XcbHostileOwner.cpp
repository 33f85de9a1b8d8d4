#include "XcbHostileOwner.h"

#include <QSocketNotifier>

#include <cstdlib>
#include <cstring>

XcbHostileOwner::~XcbHostileOwner() {
    delete m_notifier;
    if (m_connection)
        xcb_disconnect(m_connection);
}

xcb_atom_t XcbHostileOwner::atom(const char* name) const {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_NONE);
    std::free(reply);
    return value;
}

bool XcbHostileOwner::connectToDisplay() {
    m_connection = xcb_connect(nullptr, nullptr);
    return xcb_connection_has_error(m_connection) == 0;
}

bool XcbHostileOwner::takeClipboard(const Answer& answer) {
    m_answer = answer;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    const xcb_window_t window = xcb_generate_id(m_connection);
    xcb_create_window(m_connection, 0, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    m_targets = atom("TARGETS");
    const xcb_atom_t clipboard = atom("CLIPBOARD");
    if (!m_targets || !clipboard)
        return false;
    xcb_set_selection_owner(m_connection, window, clipboard, XCB_CURRENT_TIME);
    // A round trip, so the selection is ours when this returns.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &XcbHostileOwner::serve);
    serve();
    return true;
}

void XcbHostileOwner::serve() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
            const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event);
            m_requests.append(request->target);
            xcb_selection_notify_event_t notify{};
            notify.response_type = XCB_SELECTION_NOTIFY;
            notify.time = request->time;
            notify.requestor = request->requestor;
            notify.selection = request->selection;
            notify.target = request->target;
            notify.property = XCB_NONE;
            if (request->target == m_targets) {
                const uint32_t unit = m_answer.format / 8;
                const uint32_t elements = uint32_t(m_answer.atoms.size() * sizeof(xcb_atom_t) / unit);
                xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request->requestor,
                                    request->property, m_answer.type, m_answer.format, elements,
                                    m_answer.atoms.constData());
                notify.property = request->property;
            }
            xcb_send_event(m_connection, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char*>(&notify));
            xcb_flush(m_connection);
            emit requested();
        }
        std::free(event);
    }
}
