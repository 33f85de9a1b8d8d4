import QtQuick
import QtQuick.Controls.Basic

// An on/off switch tinted the desktop's green.
Switch {
    id: control

    padding: 0
    Accessible.role: Accessible.CheckBox
    // Qt 6.4 offers a screen reader's Press without acting on it.
    Accessible.onPressAction: {
        if (!control.enabled)
            return;
        control.toggle();
        control.toggled();
    }
    indicator: Rectangle {
        implicitWidth: 40
        implicitHeight: 24
        x: control.leftPadding
        y: (control.height - height) / 2
        radius: height / 2
        color: control.checked ? Theme.green : Theme.white(0.18)
        Behavior on color { ColorAnimation { duration: Theme.hoverDuration } }

        Rectangle {
            x: control.checked ? parent.width - width - 2 : 2
            y: 2
            width: 20
            height: 20
            radius: 10
            color: "white"
            Behavior on x { NumberAnimation { duration: Theme.hoverDuration } }
        }
    }
    FocusRing {
        shown: control.visualFocus
        cornerRadius: 12
    }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
}
