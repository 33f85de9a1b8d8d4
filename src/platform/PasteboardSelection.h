#pragma once

#include <QString>

#include <memory>

class Pasteboard;

// Which clipboard implementation this run uses. The choice is made once, before the
// QApplication exists (the XWayland path changes Qt's platform), and kept for the run.
class PasteboardSelection {
public:
    enum class Path {
        // X11 session: our own reader on a separate X connection, told of every change
        // through XFixes; writing through QClipboard.
        X11,
        // Wayland compositor with a clipboard-manager protocol: our own client of it.
        WaylandDataControl,
        // Wayland without one but with an X display: the whole program on XWayland, where the
        // compositor mirrors the clipboard; read as on X11.
        XWayland,
        // Nothing better: QClipboard, which sees the clipboard only while our window has focus.
        FocusOnly,
    };

    // What decides the path; taken from the environment and one look at the compositor.
    struct SessionFacts {
        QString sessionType;    // XDG_SESSION_TYPE
        QString waylandDisplay; // WAYLAND_DISPLAY
        QString x11Display;     // DISPLAY
        bool compositorHasDataControl = false;
        // QT_QPA_PLATFORM as the user set it; a platform other than xcb rules out XWayland.
        QString qtPlatform;
        bool operator==(const SessionFacts&) const = default;
    };

    static Path choose(const SessionFacts& facts);

    // The facts of the session this process runs in; a DISPLAY no X server answers on counts
    // as none.
    static SessionFacts currentSession();
    // Whether the compositor at waylandDisplay (a name or socket path; empty: the session's)
    // offers a data-control manager and a seat. A short-lived connection that gives up after
    // about a second, so a hung compositor cannot stall the start.
    static bool compositorOffersDataControl(const QString& waylandDisplay);

    // Whether an X server answers at display (a DISPLAY value).
    static bool xServerAnswers(const QString& display);

    // Call first in main(), before the QApplication is created: chooses the path and, for
    // XWayland, sets QT_QPA_PLATFORM=xcb unless the user already chose xcb. With a DISPLAY no
    // X server answers on and a Wayland display at hand, sets it to wayland instead of letting
    // Qt abort on the dead display.
    static PasteboardSelection atStartup();

    explicit PasteboardSelection(Path path);

    Path path() const { return m_path; }

    // The clipboard for this run; needs the QApplication. Should the compositor or the X
    // server no longer be reachable, falls back to the focus-only path.
    std::unique_ptr<Pasteboard> createPasteboard();

    // The status line for paths with a limitation; empty otherwise.
    QString statusSentence() const;

private:
    Path m_path;
};
