import QtQuick
import QtQuick.Layouts
import Ferrywick.Views

HoverCardButton {
    id: card

    property var upload
    property bool copied: false

    cornerRadius: 10
    Accessible.name: upload ? "Copy " + upload.remotePath : ""
    Accessible.description: copied ? "Copied" : (upload ? upload.host : "")

    contentItem: Rectangle {
        implicitHeight: Math.max(58, column.implicitHeight + 20)
        radius: 10
        border.width: 1
        border.color: card.copied ? Theme.withAlpha(Theme.green, 0.32) : Theme.white(0.04)
        gradient: Gradient {
            GradientStop { position: 0; color: card.copied ? Theme.withAlpha(Theme.green, 0.20) : Qt.rgba(0, 0, 0, 0.18) }
            GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.10) }
        }

        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.margins: 10
            spacing: 4
            RowLayout {
                Layout.fillWidth: true
                spacing: 4
                Text {
                    Layout.fillWidth: card.copied ? false : true
                    Layout.maximumWidth: column.width - (card.copied ? 18 : 0)
                    text: card.upload ? card.upload.host : ""
                    textFormat: Text.PlainText
                    font.pointSize: Theme.captionSize
                    font.weight: Font.DemiBold
                    color: "white"
                    elide: Text.ElideRight
                }
                IconText {
                    visible: card.copied
                    symbol: "checkmark.circle.fill"
                    size: 13
                    color: Theme.green
                }
                Item { Layout.fillWidth: card.copied }
            }
            Text {
                objectName: "cardDetail"
                Layout.fillWidth: true
                text: card.copied ? "Copied" : (card.upload ? TextRules.compactFilename(card.upload.remotePath) : "")
                textFormat: Text.PlainText
                font.family: Theme.monoFamily
                font.pointSize: Theme.caption2Size
                font.weight: card.copied ? Font.DemiBold : Font.Normal
                color: card.copied ? Theme.green : Theme.white(0.56)
                elide: Text.ElideRight
            }
        }
    }
}
