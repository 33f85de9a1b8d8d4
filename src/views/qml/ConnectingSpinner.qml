pragma ComponentBehavior: Bound

import QtQuick

// The spinner while a connection is tried or a host checked, 60 pixels unless its Loader is
// given a size: ten rings on a circle that fill one after the other, then empty in the same
// order, every two seconds, as the desktop's busy indicator draws them. Plain items, so that a
// start that connects at once does not load the controls for it. A file of its own, loaded only
// while it shows.
Item {
    id: spinner

    // Inside a margin of 6, like the busy indicator's padding.
    readonly property real side: Math.max(0, Math.min(width, height) - 12)
    readonly property int dotRadius: Math.floor(side / 12)
    property real progress

    width: 60
    height: 60

    NumberAnimation on progress {
        from: 0
        to: 1
        duration: 2000
        loops: Animation.Infinite
        running: spinner.visible
    }

    Repeater {
        model: 10
        Rectangle {
            required property int index
            readonly property real angle: 2 * Math.PI * index / 10
            readonly property real reach: spinner.side / 2 - spinner.dotRadius
            // Filling in the first half of the turn, emptying in the second.
            readonly property bool filled: spinner.progress < 0.5 ? spinner.progress * 2 >= index / 10
                                                                  : (spinner.progress - 0.5) * 2 < index / 10

            x: spinner.width / 2 - spinner.dotRadius + reach * Math.sin(angle)
            y: spinner.height / 2 - spinner.dotRadius - reach * Math.cos(angle)
            width: 2 * spinner.dotRadius
            height: width
            radius: spinner.dotRadius
            color: filled ? "white" : "transparent"
            border.width: 1
            border.color: "white"
        }
    }
}
