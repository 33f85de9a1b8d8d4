#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <memory>

#include <xcb/xcb.h>

// Whether an XEmbed tray is there: a tray manager owns the selection _NET_SYSTEM_TRAY_S<screen>
// while it runs. XFixes tells of every change of owner, including the manager's window going
// away or its client dying, so nothing is polled. The events are read from Qt's own X
// connection, which reads them anyway: no connection and no socket of our own.
class XembedTrayWatch final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    // nullptr where the application does not run on X11 or the server has no XFixes.
    static std::unique_ptr<XembedTrayWatch> forApplication();

    bool isTrayPresent() const { return m_owner != XCB_NONE; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void trayPresenceChanged();

private:
    explicit XembedTrayWatch(xcb_connection_t* connection);
    bool setUp();

    xcb_connection_t* m_connection;
    uint8_t m_selectionNotify = 0;
    xcb_atom_t m_selection = XCB_NONE;
    xcb_window_t m_owner = XCB_NONE;
};
