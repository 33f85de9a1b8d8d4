pragma ComponentBehavior: Bound

import QtQuick

// A soft shadow or glow behind a rounded shape of this item's size, drawn as
// stacked translucent rectangles so the software scene graph renders it too.
Item {
    id: shadow

    property real cornerRadius: 10
    property real blur: 12
    property color color: "black"
    property real strength: 0.3
    property real offsetX: 0
    property real offsetY: 0
    readonly property int layers: 6
    readonly property real layerAlpha: color.a * strength * 1.6 / layers

    Repeater {
        model: shadow.layers
        Rectangle {
            required property int index
            readonly property real step: shadow.blur / shadow.layers * 0.75
            readonly property real grow: step * (index + 1)
            x: shadow.offsetX - grow
            y: shadow.offsetY - grow
            width: shadow.width + 2 * grow
            height: shadow.height + 2 * grow
            radius: shadow.cornerRadius + grow
            color: Qt.rgba(shadow.color.r, shadow.color.g, shadow.color.b, shadow.layerAlpha)
        }
    }
}
