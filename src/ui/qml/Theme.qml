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

    readonly property color errorColor: Qt.rgba(1.0, 0.52, 0.45, 1)
    // The desktop's standard green, cyan and pink as dark themes draw them.
    readonly property color green: "#30d158"
    readonly property color cyan: "#64d2ff"
    readonly property color pink: "#ff375f"
    readonly property color red: "#ff453a"

    // Text styles, in pixels.
    readonly property int titleSize: 30
    readonly property int title2Size: 19
    readonly property int title3Size: 17
    readonly property int headlineSize: 14
    readonly property int bodySize: 14
    readonly property int calloutSize: 13
    readonly property int captionSize: 11
    readonly property int caption2Size: 10
    readonly property string monoFamily: "monospace"

    // Durations in milliseconds.
    readonly property int hoverDuration: 140
    readonly property int phaseDuration: 220
    readonly property int pageDuration: 220
    readonly property int panelDuration: 280
    readonly property int dropDuration: 150
}
