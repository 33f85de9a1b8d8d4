/*
 * Decides at startup how the clipboard is reached, then builds the matching reader. atStartup()
 * gathers facts from the environment and brief probe connections, choose() turns them into a path
 * without touching the system, and QT_QPA_PLATFORM may then be set, which must come before the Qt
 * application object reads it. createPasteboard() can still lower the path to FocusOnly when
 * connecting fails, so statusSentence() gives the final answer only after it.
 */
#include "PasteboardSelection.h"

#include "DataControlGlobals.h"
#include "QtPasteboard.h"
#include "WaylandDataControlPasteboard.h"
#include "XcbPasteboard.h"

#include <QFile>

#include <wayland-client.h>
#include <xcb/xcb.h>

using namespace std::chrono_literals;

PasteboardSelection::Path PasteboardSelection::choose(const SessionFacts& facts) {
    const bool hasX11 = !facts.x11Display.isEmpty();
    // An x11 session wins even when WAYLAND_DISPLAY is set; without a usable display it falls
    // through to the Wayland checks.
    if (facts.sessionType == QLatin1String("x11") && hasX11)
        return Path::X11;
    const bool onWayland = facts.sessionType == QLatin1String("wayland") || !facts.waylandDisplay.isEmpty();
    if (onWayland) {
        if (facts.compositorHasDataControl)
            return Path::WaylandDataControl;
        // The user's own choice of Qt platform wins over moving the program to XWayland.
        const QString platform = facts.qtPlatform.section(QLatin1Char(';'), 0, 0).trimmed();
        // Only the first entry counts: "xcb;wayland" allows XWayland, "wayland;xcb" leads to
        // FocusOnly.
        const bool xcbAllowed = platform.isEmpty() || platform == QLatin1String("xcb");
        return hasX11 && xcbAllowed ? Path::XWayland : Path::FocusOnly;
    }
    return hasX11 ? Path::X11 : Path::FocusOnly;
}

PasteboardSelection::SessionFacts PasteboardSelection::currentSession() {
    SessionFacts facts;
    facts.sessionType = qEnvironmentVariable("XDG_SESSION_TYPE").trimmed().toLower();
    facts.waylandDisplay = qEnvironmentVariable("WAYLAND_DISPLAY");
    facts.x11Display = qEnvironmentVariable("DISPLAY");
    // A DISPLAY left behind by a session that is gone names no X server: as good as none.
    if (!facts.x11Display.isEmpty() && !xServerAnswers(facts.x11Display))
        facts.x11Display.clear();
    facts.qtPlatform = qEnvironmentVariable("QT_QPA_PLATFORM");
    // An X11 session decides without a look at a compositor.
    if (facts.sessionType != QLatin1String("x11") || facts.x11Display.isEmpty()) {
        if (facts.sessionType == QLatin1String("wayland") || !facts.waylandDisplay.isEmpty())
            facts.compositorHasDataControl = compositorOffersDataControl(facts.waylandDisplay);
    }
    return facts;
}

bool PasteboardSelection::xServerAnswers(const QString& display) {
    xcb_connection_t* connection = xcb_connect(QFile::encodeName(display).constData(), nullptr);
    // xcb_connect() does not return null on failure; the error sits in the connection object,
    // which must be disconnected either way.
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

bool PasteboardSelection::compositorOffersDataControl(const QString& waylandDisplay) {
    // A null name lets libwayland choose its default socket, for a session that says it is Wayland
    // but names no display.
    wl_display* display =
        wl_display_connect(waylandDisplay.isEmpty() ? nullptr : waylandDisplay.toLocal8Bit().constData());
    if (!display)
        return false;
    bool offers = false;
    {
        // The inner scope destroys globals before the display it uses is disconnected.
        const DataControlGlobals globals(display, QDeadlineTimer(1s));
        offers = globals.usable();
    }
    wl_display_disconnect(display);
    return offers;
}

PasteboardSelection PasteboardSelection::atStartup() {
    const SessionFacts facts = currentSession();
    const PasteboardSelection selection(choose(facts));
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return selection;
    // currentSession() clears x11Display when no server answers but leaves DISPLAY itself alone,
    // so an empty fact beside a set variable marks a dead display in the second branch.
    if (selection.path() == Path::XWayland) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else if (facts.x11Display.isEmpty() && !qEnvironmentVariableIsEmpty("DISPLAY") &&
               !facts.waylandDisplay.isEmpty() && facts.sessionType != QLatin1String("wayland")) {
        // Qt would pick xcb for this session and abort on the dead display; Wayland is there.
        qputenv("QT_QPA_PLATFORM", "wayland");
    }
    return selection;
}

PasteboardSelection::PasteboardSelection(Path path)
    : m_path(path) {}

std::unique_ptr<Pasteboard> PasteboardSelection::createPasteboard() {
    if (m_path == Path::WaylandDataControl) {
        if (auto pasteboard =
                WaylandDataControlPasteboard::connectTo(qEnvironmentVariable("WAYLAND_DISPLAY")))
            return pasteboard;
        // This also makes the next test fail, so a lost data-control connection goes straight to
        // QtPasteboard without trying X11.
        m_path = Path::FocusOnly;
    }
    if (m_path == Path::X11 || m_path == Path::XWayland) {
        if (auto pasteboard = XcbPasteboard::connectTo(qEnvironmentVariable("DISPLAY")))
            return pasteboard;
        m_path = Path::FocusOnly;
    }
    return std::make_unique<QtPasteboard>();
}

QString PasteboardSelection::statusSentence() const {
    if (m_path != Path::FocusOnly)
        return {};
    return QStringLiteral(
        "Clipboard watching works only while the Ferrywick window has focus on this desktop.");
}
