import QtQuick

// The outline that shows which control the keyboard is on, drawn just outside it.
Rectangle {
    property bool shown: false
    property real cornerRadius: 10

    anchors.fill: parent
    anchors.margins: -3
    z: 2
    radius: cornerRadius + 3
    color: "transparent"
    border.width: Theme.focusWidth
    border.color: Theme.focusColor
    visible: shown
}
