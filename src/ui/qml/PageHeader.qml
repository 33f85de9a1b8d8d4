import QtQuick
import QtQuick.Layouts

ColumnLayout {
    property string title
    property string subtitle

    spacing: 5

    Text {
        text: parent.title
        font.pixelSize: Theme.titleSize
        font.bold: true
        color: "white"
    }
    Text {
        Layout.fillWidth: true
        text: parent.subtitle
        font.pixelSize: Theme.bodySize
        color: Theme.white(0.65)
        wrapMode: Text.WordWrap
    }
}
