import QtQuick
import QtQuick.Layouts

HoverCardButton {
    id: card

    property string title
    property string subtitle
    property string systemImage
    property string url

    onClicked: Qt.openUrlExternally(url)
    Accessible.name: title
    Accessible.description: subtitle

    contentItem: Rectangle {
        implicitHeight: Math.max(78, row.implicitHeight + 32)
        radius: 14
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.white(0.13) }
            GradientStop { position: 1; color: Theme.white(0.07) }
        }
        RowLayout {
            id: row
            anchors.fill: parent
            anchors.margins: 16
            spacing: 14
            IconTile { systemImage: card.systemImage }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Text {
                    Layout.fillWidth: true
                    text: card.title
                    textFormat: Text.PlainText
                    font.pointSize: Theme.headlineSize
                    font.weight: Font.DemiBold
                    color: "white"
                }
                Text {
                    Layout.fillWidth: true
                    text: card.subtitle
                    textFormat: Text.PlainText
                    font.pointSize: Theme.calloutSize
                    color: Theme.white(Theme.rowTextOpacity)
                    wrapMode: Text.WordWrap
                }
            }
            IconText {
                symbol: "arrow.up.right"
                size: 18
                color: Theme.white(0.62)
            }
        }
    }
}
