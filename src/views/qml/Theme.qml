pragma Singleton
import QtQuick

// The one dark look of the main window: two palettes that follow the connection
// phase (teal while on, violet otherwise), fixed colours, text sizes and timings.
QtObject {
    readonly property var teal: ({
        "accent1": Qt.rgba(0.30, 0.72, 0.66, 1),
        "accent2": Qt.rgba(0.18, 0.42, 0.58, 1),
        "glow": Qt.rgba(0.35, 0.86, 0.78, 1),
        "window1": Qt.rgba(0.28, 0.66, 0.58, 1),
        "window2": Qt.rgba(0.07, 0.11, 0.24, 1),
        "panel1": Qt.rgba(0.14, 0.36, 0.35, 1),
        "panel2": Qt.rgba(0.05, 0.07, 0.17, 1),
        "panelGlow": Qt.rgba(0.27, 0.68, 0.58, 1)
    })
    readonly property var violet: ({
        "accent1": Qt.rgba(0.56, 0.25, 0.86, 1),
        "accent2": Qt.rgba(0.36, 0.24, 0.68, 1),
        "glow": Qt.rgba(0.72, 0.34, 0.92, 1),
        "window1": Qt.rgba(0.32, 0.08, 0.55, 1),
        "window2": Qt.rgba(0.05, 0.03, 0.18, 1),
        "panel1": Qt.rgba(0.12, 0.08, 0.28, 1),
        "panel2": Qt.rgba(0.05, 0.04, 0.15, 1),
        "panelGlow": Qt.rgba(0.27, 0.12, 0.48, 1)
    })

    function palette(phase) {
        return phase === "on" ? teal : violet;
    }

    function white(opacity) {
        return Qt.rgba(1, 1, 1, opacity);
    }

    function withAlpha(color, alpha) {
        return Qt.rgba(color.r, color.g, color.b, alpha);
    }

    // Secondary text at the opacities that keep it readable (4.5:1) over the lightest
    // place it can sit in either palette: on the window, on cards, in the side panel.
    readonly property real sidebarTextOpacity: 0.67
    readonly property real pageTextOpacity: 0.80
    readonly property real cardTextOpacity: 0.67
    readonly property real rowTextOpacity: 0.92
    readonly property real emptyCardTextOpacity: 0.83
    readonly property real panelTextOpacity: 0.67
    readonly property real panelRowTextOpacity: 0.75
    // The teal window and panel are light at their top-leading corner; a black veil
    // over them keeps white text readable there.
    readonly property real tealVeilOpacity: 0.30

    // The ring that shows which control has the keyboard focus.
    readonly property color focusColor: "#8ad8ff"
    readonly property int focusWidth: 2

    readonly property color errorColor: Qt.rgba(1.0, 0.52, 0.45, 1)
    // The desktop's standard green, cyan and pink as dark themes draw them.
    readonly property color green: "#30d158"
    readonly property color cyan: "#64d2ff"
    readonly property color pink: "#ff375f"
    readonly property color red: "#ff453a"

    // Text styles in points, relative to the desktop's own font size so that a larger
    // desktop text size enlarges the window's text. The styles were drawn for a 10 pt
    // desktop font; a font given in pixels counts at 96 dpi.
    // Qt.application is a QQuickApplication at run time; qmllint only knows its base type.
    // qmllint disable type
    readonly property real desktopPointSize: Qt.application.font.pointSize > 0 ? Qt.application.font.pointSize
                                                                               : Qt.application.font.pixelSize * 0.75
    // qmllint enable type
    readonly property real textScale: Math.max(0.6, desktopPointSize / 10)
    readonly property real titleSize: 22.5 * textScale
    readonly property real title2Size: 14.25 * textScale
    readonly property real title3Size: 12.75 * textScale
    readonly property real headlineSize: 10.5 * textScale
    readonly property real bodySize: 10.5 * textScale
    readonly property real calloutSize: 9.75 * textScale
    readonly property real captionSize: 8.25 * textScale
    readonly property real caption2Size: 7.5 * textScale
    readonly property string monoFamily: "monospace"

    // Durations in milliseconds.
    readonly property int hoverDuration: 140
    readonly property int phaseDuration: 220
    readonly property int pageDuration: 220
    readonly property int panelDuration: 280
    readonly property int dropDuration: 150
}
