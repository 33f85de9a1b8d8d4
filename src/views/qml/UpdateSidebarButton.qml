import QtQuick
import QtQuick.Controls.Basic

AbstractButton {
    id: control

    required property string phase
    readonly property var colors: Theme.palette(phase)

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    // Qt 6.4 offers a screen reader's Press without acting on it.
    Accessible.onPressAction: if (control.enabled) control.clicked()
    Accessible.name: "Update"
    Accessible.description: "A new version is available \u2014 click to update"
    // False until the sidebar binds it, so that it fades in.
    property bool shown: false

    implicitWidth: 76
    implicitHeight: 62
    visible: opacity > 0
    opacity: shown ? 1 : 0
    scale: shown ? (hovered ? 1.04 : 1) : 0.85
    Behavior on opacity { NumberAnimation { duration: 320; easing.type: Easing.OutBack } }
    Behavior on scale { NumberAnimation { duration: Theme.hoverDuration; easing.type: Easing.InOutQuad } }

    ToolTip.visible: hovered
    ToolTip.text: "A new version is available \u2014 click to update"
    ToolTip.delay: 600

    contentItem: Item {
        Column {
            anchors.centerIn: parent
            spacing: 6
            IconText {
                anchors.horizontalCenter: parent.horizontalCenter
                symbol: "arrow.down.circle.fill"
                size: 25
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Update"
                font.pointSize: Theme.caption2Size
                font.bold: true
                color: "white"
            }
        }
    }
    background: Item {
        Shadow {
            anchors.fill: parent
            cornerRadius: 14
            offsetY: 3
            color: control.colors.glow
            strength: control.hovered ? 0.42 : 0.26
            blur: control.hovered ? 14 : 9
        }
        Rectangle {
            anchors.fill: parent
            radius: 14
            border.width: 1
            border.color: Theme.white(0.18)
            gradient: Gradient {
                GradientStop { position: 0; color: control.colors.accent1 }
                GradientStop { position: 1; color: control.colors.accent2 }
            }
        }
    }
    FocusRing {
        shown: control.visualFocus
        cornerRadius: 14
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
