pragma ComponentBehavior: Bound

import QtQuick

// The window's diagonal gradient; the teal layer fades over the violet one as the phase changes.
Item {
    id: background

    required property string phase

    clip: true

    component Diagonal: Rectangle {
        id: diagonal
        property color first
        property color second
        readonly property real side: Math.hypot(background.width, background.height)
        x: (background.width - side) / 2
        y: (background.height - side) / 2
        width: side
        height: side
        rotation: -45
        gradient: Gradient {
            GradientStop { position: 0; color: diagonal.first }
            GradientStop { position: 1; color: diagonal.second }
        }
    }

    Diagonal {
        first: Theme.violet.window1
        second: Theme.violet.window2
    }
    Item {
        anchors.fill: parent
        opacity: background.phase === "on" ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: Theme.phaseDuration; easing.type: Easing.InOutQuad } }
        Diagonal {
            first: Theme.teal.window1
            second: Theme.teal.window2
        }
        Rectangle {
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, Theme.tealVeilOpacity)
        }
    }
}
