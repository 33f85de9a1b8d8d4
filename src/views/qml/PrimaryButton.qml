import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The filled call-to-action button in the accent of the connection phase.
AbstractButton {
    id: control

    required property string phase
    property string systemImage
    property real minimumWidth: 0
    property real minimumHeight: 34

    readonly property var colors: Theme.palette(phase)
    readonly property real alpha: pressed ? 0.78 : 1
    readonly property color firstColor: phase === "connecting" ? Theme.white(pressed ? 0.16 : 0.22)
                                                                : Theme.withAlpha(colors.accent1, alpha)
    readonly property color secondColor: phase === "connecting" ? Theme.white(pressed ? 0.10 : 0.14)
                                                                 : Theme.withAlpha(colors.accent2, alpha)
    readonly property color glowColor: phase === "connecting" ? Theme.white(0.86) : colors.glow

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    // Qt 6.4 offers a screen reader's Press without acting on it.
    Accessible.onPressAction: if (control.enabled) control.clicked()
    Accessible.name: text
    implicitWidth: Math.max(minimumWidth, label.implicitWidth + 28)
    implicitHeight: Math.max(minimumHeight, label.implicitHeight + 14)
    opacity: enabled ? 1 : 0.45
    scale: pressed ? 0.98 : (hovered ? 1.025 : 1)
    Behavior on scale { NumberAnimation { duration: Theme.hoverDuration; easing.type: Easing.InOutQuad } }

    contentItem: Item {
        RowLayout {
            id: label
            anchors.centerIn: parent
            spacing: 6
            IconText {
                visible: control.systemImage !== ""
                symbol: control.systemImage
                size: 17
            }
            Text {
                text: control.text
                textFormat: Text.PlainText
                font.pointSize: Theme.bodySize
                font.weight: Font.DemiBold
                color: "white"
            }
        }
    }

    background: Item {
        Shadow {
            anchors.fill: parent
            cornerRadius: 10
            offsetY: 6
            color: control.glowColor
            strength: control.pressed ? 0.10 : (control.hovered ? 0.32 : 0.22)
            blur: control.pressed ? 5 : (control.hovered ? 16 : 12)
            Behavior on strength { NumberAnimation { duration: Theme.hoverDuration } }
        }
        Rectangle {
            anchors.fill: parent
            radius: 10
            border.width: 1
            border.color: Theme.white(0.14)
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: control.firstColor }
                GradientStop { position: 1; color: control.secondColor }
            }
        }
        // Brightness lift while hovered.
        Rectangle {
            anchors.fill: parent
            radius: 10
            color: "white"
            opacity: control.hovered ? 0.04 : 0
        }
    }

    FocusRing {
        shown: control.visualFocus
    }
    HoverHandler {
        enabled: control.enabled
        cursorShape: Qt.PointingHandCursor
    }
}
