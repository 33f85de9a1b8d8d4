import QtQuick
import QtQuick.Layouts

Rectangle {
    id: card

    property string title
    property string subtitle

    implicitHeight: column.implicitHeight + 32
    radius: 14
    color: Theme.white(0.08)

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 16
        spacing: 4
        Text {
            Layout.fillWidth: true
            text: card.title
            textFormat: Text.PlainText
            font.pointSize: Theme.headlineSize
            font.weight: Font.DemiBold
            color: "white"
            wrapMode: Text.WordWrap
        }
        Text {
            Layout.fillWidth: true
            text: card.subtitle
            textFormat: Text.PlainText
            font.pointSize: Theme.bodySize
            color: Theme.white(Theme.emptyCardTextOpacity)
            wrapMode: Text.WordWrap
        }
    }
}
