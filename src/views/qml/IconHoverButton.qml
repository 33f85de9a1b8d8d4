import QtQuick
import QtQuick.Controls.Basic

// A small square icon button.
AbstractButton {
    id: control

    property string systemImage
    property string toolTip

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    // Qt 6.4 offers a screen reader's Press without acting on it.
    Accessible.onPressAction: if (control.enabled) control.clicked()
    Accessible.name: toolTip
    implicitWidth: 38
    implicitHeight: 38
    scale: pressed ? 0.94 : (hovered ? 1.06 : 1)
    Behavior on scale { NumberAnimation { duration: Theme.hoverDuration; easing.type: Easing.InOutQuad } }

    ToolTip.visible: hovered && toolTip !== ""
    ToolTip.text: toolTip
    ToolTip.delay: 600

    contentItem: IconText {
        symbol: control.systemImage
        size: 17
        color: Theme.white(0.82)
    }
    background: Rectangle {
        radius: 10
        color: Theme.white(control.hovered ? 0.25 : 0.10)
        border.width: 1
        border.color: Theme.white(control.hovered ? 0.30 : 0.12)
        Behavior on color { ColorAnimation { duration: Theme.hoverDuration } }
    }
    FocusRing {
        shown: control.visualFocus
    }
    HoverHandler {
        enabled: control.enabled
        cursorShape: Qt.PointingHandCursor
    }
}
