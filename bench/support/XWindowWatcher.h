#pragma once

#include <QString>
#include <QtGlobal>

struct xcb_connection_t;

// Watches another program's top-level windows on the X server named by DISPLAY, from a
// connection of its own: when they are mapped and unmapped, and asks them to close.
class XWindowWatcher {
public:
    XWindowWatcher();
    ~XWindowWatcher();
    XWindowWatcher(const XWindowWatcher&) = delete;
    XWindowWatcher& operator=(const XWindowWatcher&) = delete;

    bool isConnected() const;

    // Blocks until a top-level window with this title is mapped; its id, or 0 after timeoutMs.
    // Only maps that happen after this watcher was created count.
    quint32 waitForMapped(const QString& title, int timeoutMs);
    // Blocks until the window is unmapped; false after timeoutMs.
    bool waitForUnmapped(quint32 window, int timeoutMs);
    // What a window manager's close button sends: WM_DELETE_WINDOW.
    void requestClose(quint32 window);

private:
    QString title(quint32 window);
    quint32 atom(const char* name);

    xcb_connection_t* m_connection = nullptr;
    quint32 m_root = 0;
};
