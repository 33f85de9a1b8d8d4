import QtQuick
import QtQuick.Layouts

ColumnLayout {
    property string title
    property string subtitle

    spacing: 5

    Text {
        text: parent.title
        textFormat: Text.PlainText
        font.pointSize: Theme.titleSize
        font.bold: true
        color: "white"
    }
    Text {
        Layout.fillWidth: true
        text: parent.subtitle
        textFormat: Text.PlainText
        font.pointSize: Theme.bodySize
        color: Theme.white(Theme.pageTextOpacity)
        wrapMode: Text.WordWrap
    }
}
