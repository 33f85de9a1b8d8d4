import QtQuick
import Ferrywick.Views

// A whole card that is one button; the label draws the card, this adds the
// hover lift, the press shrink and the pointing hand.
PlainButton {
    id: control

    property real cornerRadius: 14

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    // Qt 6.4 offers a screen reader's Press without acting on it.
    Accessible.onPressAction: if (control.enabled) control.clicked()
    padding: 0
    background: null
    scale: pressed ? 0.985 : (hovered ? 1.012 : 1)
    Behavior on scale { NumberAnimation { duration: Theme.hoverDuration; easing.type: Easing.InOutQuad } }

    // Brightness lift: a faint white veil over the label's surface.
    Rectangle {
        anchors.fill: parent
        z: 1
        color: "white"
        opacity: control.hovered ? 0.045 : 0
        // Not drawn at all while it cannot be seen, and square then: the software renderer
        // keeps a pixmap of the rounded corners of every rectangle it has a node for, shown or
        // not, which would be one for every card.
        visible: opacity > 0
        radius: visible ? control.cornerRadius : 0
        Behavior on opacity { NumberAnimation { duration: Theme.hoverDuration; easing.type: Easing.InOutQuad } }
    }
    FocusRing {
        shown: control.visualFocus
        cornerRadius: control.cornerRadius
    }
    HoverHandler {
        enabled: control.enabled
        cursorShape: Qt.PointingHandCursor
    }
}
