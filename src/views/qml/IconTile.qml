import QtQuick

Rectangle {
    property string systemImage

    implicitWidth: 44
    implicitHeight: 44
    radius: 10
    color: Theme.white(0.12)

    IconText {
        anchors.centerIn: parent
        symbol: parent.systemImage
        size: 24
        color: Theme.white(0.84)
    }
}
