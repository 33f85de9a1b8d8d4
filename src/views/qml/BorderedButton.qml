import QtQuick
import Ferrywick.Views
import QtQuick.Layouts

// The desktop's ordinary bordered button, tinted for the dark window.
PlainButton {
    id: control

    property string systemImage
    property color tint: "white"
    property real tintOpacity: 0.14
    property color labelColor: "white"
    property real minimumWidth: 0
    property real minimumHeight: 30

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    // Qt 6.4 offers a screen reader's Press without acting on it.
    Accessible.onPressAction: if (control.enabled) control.clicked()
    Accessible.name: text
    implicitWidth: Math.max(minimumWidth, label.implicitWidth + 24)
    implicitHeight: Math.max(minimumHeight, label.implicitHeight + 12)
    opacity: enabled ? 1 : 0.4

    contentItem: Item {
        RowLayout {
            id: label
            anchors.centerIn: parent
            spacing: 5
            IconText {
                visible: control.systemImage !== ""
                symbol: control.systemImage
                size: 16
                color: control.labelColor
            }
            Text {
                visible: control.text !== ""
                text: control.text
                textFormat: Text.PlainText
                font.pointSize: Theme.bodySize
                font.weight: Font.Medium
                color: control.labelColor
            }
        }
    }
    background: Rectangle {
        radius: 8
        color: Theme.withAlpha(control.tint, control.tintOpacity * (control.pressed ? 1.6 : (control.hovered ? 1.3 : 1)))
        border.width: 1
        border.color: Theme.withAlpha(control.tint, control.tintOpacity * 0.8)
    }
    FocusRing {
        shown: control.visualFocus
        cornerRadius: 8
    }
    HoverHandler {
        enabled: control.enabled
        cursorShape: Qt.PointingHandCursor
    }
}
