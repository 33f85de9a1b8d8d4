import QtQuick
import QtQuick.Controls.Basic

TextField {
    id: field

    implicitHeight: 40
    leftPadding: 12
    rightPadding: 12
    font.pixelSize: Theme.calloutSize
    color: "white"
    placeholderTextColor: Theme.white(0.38)
    selectionColor: Theme.white(0.3)
    selectedTextColor: "white"
    verticalAlignment: TextInput.AlignVCenter
    selectByMouse: true
    // A bound text would otherwise open scrolled to its end.
    Component.onCompleted: cursorPosition = 0

    background: Rectangle {
        radius: 10
        border.width: 1
        border.color: Theme.white(field.activeFocus ? 0.34 : 0.12)
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.white(field.activeFocus ? 0.16 : 0.10) }
            GradientStop { position: 1; color: Theme.white(field.activeFocus ? 0.10 : 0.06) }
        }
    }
}
