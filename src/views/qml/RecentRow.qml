import QtQuick
import QtQuick.Layouts
import "Format.js" as Format

HoverCardButton {
    id: row

    property var upload
    property date now
    property bool copied: false

    cornerRadius: 12
    Accessible.name: upload ? "Copy " + upload.remotePath : ""
    Accessible.description: copied ? "Copied" : (upload ? upload.host + ", " + Format.relativeMinutes(upload.date, now) : "")

    contentItem: Rectangle {
        implicitHeight: column.implicitHeight + 24
        radius: 12
        border.width: 1
        border.color: row.copied ? Theme.withAlpha(Theme.green, 0.28) : Theme.white(0.04)
        gradient: Gradient {
            GradientStop { position: 0; color: row.copied ? Theme.withAlpha(Theme.green, 0.20) : Theme.white(0.10) }
            GradientStop { position: 1; color: Theme.white(0.06) }
        }

        ColumnLayout {
            id: column
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 12
            spacing: 3
            RowLayout {
                Layout.fillWidth: true
                spacing: 5
                IconText {
                    visible: row.copied
                    symbol: "checkmark.circle.fill"
                    size: 16
                    color: Theme.green
                }
                Text {
                    Layout.fillWidth: true
                    text: row.copied ? "Copied" : (row.upload ? row.upload.host : "")
                    textFormat: Text.PlainText
                    font.pointSize: Theme.headlineSize
                    font.weight: Font.DemiBold
                    color: row.copied ? Theme.green : "white"
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "age"
                    text: row.upload ? Format.relativeMinutes(row.upload.date, row.now) : ""
                    textFormat: Text.PlainText
                    font.pointSize: Theme.captionSize
                    color: Theme.white(Theme.panelRowTextOpacity)
                }
            }
            Text {
                objectName: "remotePath"
                Layout.fillWidth: true
                text: row.upload ? Format.breakablePath(row.upload.remotePath) : ""
                textFormat: Text.PlainText
                font.family: Theme.monoFamily
                font.pointSize: Theme.captionSize
                color: row.copied ? Theme.withAlpha(Theme.green, 0.82) : Theme.white(Theme.panelRowTextOpacity)
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
    }
}
