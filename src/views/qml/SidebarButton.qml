import QtQuick
import Ferrywick.Views

PlainButton {
    id: control

    property string systemImage
    property bool isSelected: false

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    // Qt 6.4 offers a screen reader's Press without acting on it.
    Accessible.onPressAction: if (control.enabled) control.clicked()
    Accessible.name: text
    Accessible.description: isSelected ? "Current page" : ""
    implicitWidth: 76
    implicitHeight: 72
    scale: hovered ? 1.035 : 1
    Behavior on scale { NumberAnimation { duration: Theme.hoverDuration; easing.type: Easing.InOutQuad } }

    readonly property color foreground: isSelected ? "white" : Theme.white(hovered ? 0.74 : Theme.sidebarTextOpacity)

    contentItem: Item {
        Column {
            anchors.centerIn: parent
            spacing: 7
            IconText {
                anchors.horizontalCenter: parent.horizontalCenter
                symbol: control.systemImage
                size: 26
                color: control.foreground
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: control.text
                textFormat: Text.PlainText
                font.pointSize: Theme.captionSize
                font.weight: Font.DemiBold
                color: control.foreground
            }
        }
    }
    background: Rectangle {
        radius: 14
        color: Theme.white(control.isSelected ? (control.hovered ? 0.16 : 0.12) : (control.hovered ? 0.07 : 0))
        Behavior on color { ColorAnimation { duration: Theme.hoverDuration } }
    }
    FocusRing {
        shown: control.visualFocus
        cornerRadius: 14
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
