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

    // The brightness lift and the focus ring are made the first time the pointer or the
    // keyboard comes to the button: most cards are never pointed at.
    Loader {
        id: overlays
        readonly property bool wanted: control.hovered || control.visualFocus
        anchors.fill: parent
        z: 1
        active: false
        onWantedChanged: if (wanted) active = true
        // The overlays reach the button through its id, which qmllint of Qt 6.4 flags.
        // qmllint disable unqualified
        sourceComponent: Item {
            // A faint white veil over the label's surface; made clear, then bound, so that its
            // first showing fades in too.
            property alias veilOpacity: veil.opacity
            Rectangle {
                id: veil
                anchors.fill: parent
                color: "white"
                opacity: 0
                // Not drawn at all while it cannot be seen, and square then: the software
                // renderer keeps a pixmap of the rounded corners of every rectangle it has a
                // node for, shown or not.
                visible: opacity > 0
                radius: visible ? control.cornerRadius : 0
                Behavior on opacity { NumberAnimation { duration: Theme.hoverDuration; easing.type: Easing.InOutQuad } }
            }
            FocusRing {
                shown: control.visualFocus
                cornerRadius: control.cornerRadius
            }
        }
        // qmllint enable unqualified
        onLoaded: item.veilOpacity = Qt.binding(() => control.hovered ? 0.045 : 0)
    }
    HoverHandler {
        enabled: control.enabled
        cursorShape: Qt.PointingHandCursor
    }
}
