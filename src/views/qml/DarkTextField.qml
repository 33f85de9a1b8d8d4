import QtQuick
import QtQuick.Controls.Basic

TextField {
    id: field

    implicitHeight: Math.max(40, contentHeight + 16)
    Accessible.role: Accessible.EditableText
    Accessible.name: placeholderText
    leftPadding: 12
    rightPadding: 12
    font.pointSize: Theme.calloutSize
    color: "white"
    placeholderTextColor: Theme.white(0.38)
    selectionColor: Theme.white(0.3)
    selectedTextColor: "white"
    verticalAlignment: TextInput.AlignVCenter
    selectByMouse: true
    // A text wider than the field shows its end, where a path or file name says the most
    // (".png", the last folder); the same when a binding replaces the text.
    Component.onCompleted: cursorPosition = length
    onTextChanged: {
        if (!activeFocus)
            cursorPosition = length;
    }

    background: Rectangle {
        radius: 10
        border.width: field.activeFocus ? Theme.focusWidth : 1
        border.color: field.activeFocus ? Theme.focusColor : Theme.white(0.12)
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.white(field.activeFocus ? 0.16 : 0.10) }
            GradientStop { position: 1; color: Theme.white(field.activeFocus ? 0.10 : 0.06) }
        }
    }
}
