pragma Singleton
import QtQuick
import Ferrywick.Views

// Symbol names of the design mapped to Material Icons ligatures; the font is
// embedded in the module's resources and made known by IconFont.
QtObject {
    readonly property string family: IconFont.family
    readonly property bool ready: IconFont.ready

    readonly property var table: ({
        "power": "power_settings_new",
        "power.circle": "power_settings_new",
        "server.rack": "dns",
        "bubble.left.and.bubble.right": "forum",
        "slider.horizontal.3": "tune",
        "arrow.down.circle.fill": "arrow_circle_down",
        "checkmark.circle.fill": "check_circle",
        "exclamationmark.triangle.fill": "warning",
        "chevron.right": "chevron_right",
        "chevron.up.chevron.down": "unfold_more",
        "xmark": "close",
        "plus": "add",
        "arrow.clockwise": "refresh",
        "doc": "description",
        "pencil": "edit",
        "trash": "delete",
        "checkmark": "check",
        "star.bubble": "rate_review",
        "wrench.and.screwdriver": "build",
        "arrow.up.right": "north_east",
        "folder": "folder"
    })

    function glyph(name) {
        return table[name] || "";
    }
}
