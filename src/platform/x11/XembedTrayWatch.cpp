#include "XembedTrayWatch.h"

#include "XcbSupport.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xfixes.h>

namespace {

// The X screen Qt's connection opened ($DISPLAY's ".N", 0 without one).
int defaultScreenNumber() {
    char* host = nullptr;
    int display = 0;
    int screen = 0;
    if (!xcb_parse_display(nullptr, &host, &display, &screen))
        return 0;
    std::free(host);
    return screen;
}

xcb_window_t rootWindow(xcb_connection_t* connection, int screenNumber) {
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int index = 0; screens.rem > 0; ++index, xcb_screen_next(&screens)) {
        if (index == screenNumber)
            return screens.data->root;
    }
    return XCB_NONE;
}

} // namespace

std::unique_ptr<XembedTrayWatch> XembedTrayWatch::forApplication() {
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return nullptr;
    std::unique_ptr<XembedTrayWatch> watch(new XembedTrayWatch(x11->connection()));
    if (!watch->setUp())
        return nullptr;
    QCoreApplication::instance()->installNativeEventFilter(watch.get());
    return watch;
}

XembedTrayWatch::XembedTrayWatch(xcb_connection_t* connection)
    : m_connection(connection) {}

bool XembedTrayWatch::setUp() {
    // Qt has already agreed an XFixes version on its connection; it needs one for the clipboard.
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(m_connection, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present)
        return false;
    m_selectionNotify = uint8_t(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);

    const int screen = defaultScreenNumber();
    const xcb_window_t root = rootWindow(m_connection, screen);
    m_selection =
        internAtom(m_connection, QByteArray("_NET_SYSTEM_TRAY_S" + QByteArray::number(screen)).constData());
    if (root == XCB_NONE || m_selection == XCB_NONE)
        return false;
    // Listening first, then asking who owns it: a change in between is not missed.
    if (!watchSelectionOwner(m_connection, root, m_selection))
        return false;
    const auto owner = owned(xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, m_selection), nullptr));
    if (!owner)
        return false;
    m_owner = owner->owner;
    return true;
}

bool XembedTrayWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != m_selectionNotify)
        return false;
    const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
    if (notify->selection != m_selection)
        return false;
    // A destroyed window or a closed client leaves the selection without an owner.
    const xcb_window_t owner = notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER
                                   ? notify->owner
                                   : xcb_window_t(XCB_NONE);
    const bool wasPresent = isTrayPresent();
    m_owner = owner;
    if (isTrayPresent() != wasPresent)
        emit trayPresenceChanged();
    // Qt looks at selection events too (its clipboard, its own tray tracking): never swallowed.
    return false;
}
