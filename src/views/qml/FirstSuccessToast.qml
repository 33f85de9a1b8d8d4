import QtQuick

// The one-time notice after a host's first upload; not clickable.
Item {
    id: toast

    required property string phase
    property bool shown: false

    implicitWidth: row.implicitWidth + 28
    implicitHeight: row.implicitHeight + 24
    // Slides in from above the window while shown.
    y: shown ? 22 : -height
    Behavior on y { NumberAnimation { duration: Theme.panelDuration; easing.type: Easing.OutCubic } }
    opacity: shown ? 1 : 0
    visible: opacity > 0
    Behavior on opacity { NumberAnimation { duration: Theme.panelDuration; easing.type: Easing.InOutQuad } }

    Shadow {
        anchors.fill: parent
        cornerRadius: 14
        blur: 18
        offsetY: 8
        strength: 0.28
    }
    Rectangle {
        anchors.fill: parent
        radius: 14
        border.width: 1
        border.color: Theme.white(0.12)
        gradient: Gradient {
            GradientStop {
                position: 0
                color: toast.phase === "on" ? Qt.rgba(0.12, 0.34, 0.34, 0.92) : Qt.rgba(0.16, 0.09, 0.32, 0.92)
            }
            GradientStop {
                position: 1
                color: toast.phase === "on" ? Qt.rgba(0.05, 0.08, 0.18, 1) : Qt.rgba(0, 0, 0, 0.62)
            }
        }
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 10
        IconText {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.ceil(implicitWidth)
            symbol: "checkmark.circle.fill"
            size: 24
            color: Theme.green
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                text: "You\u2019re set."
                font.pointSize: Theme.headlineSize
                font.weight: Font.DemiBold
                color: "white"
            }
            Text {
                text: "Paste in your terminal with Ctrl + Shift + V."
                font.pointSize: Theme.captionSize
                color: Theme.white(Theme.cardTextOpacity)
            }
        }
    }
}
