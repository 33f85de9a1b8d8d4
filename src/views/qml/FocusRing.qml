import QtQuick

// The outline that shows which control the keyboard is on, drawn just outside it.
Rectangle {
    property bool shown: false
    property real cornerRadius: 10

    anchors.fill: parent
    anchors.margins: -3
    z: 2
    // Square while hidden: the software renderer keeps a pixmap of the rounded corners of every
    // rectangle it has a node for, shown or not, and most rings are never shown.
    radius: shown ? cornerRadius + 3 : 0
    color: "transparent"
    border.width: Theme.focusWidth
    border.color: Theme.focusColor
    visible: shown
}
