import QtQuick
import Ferrywick.Views

HoverCardButton {
    id: card

    property var upload
    property bool copied: false

    cornerRadius: 10
    Accessible.name: upload ? "Copy " + upload.remotePath : ""
    Accessible.description: copied ? "Copied" : (upload ? upload.host : "")

    contentItem: Rectangle {
        id: surface

        // The two lines inside a 10 pixel margin. A card taller than they need shares the
        // room left over: a quarter above the first line, half between, a quarter below.
        readonly property real firstLineHeight: Math.max(hostText.height, check.height)
        readonly property real linesHeight: firstLineHeight + 4 + detailText.height
        readonly property real spare: Math.max(0, height - 20 - linesHeight)

        implicitHeight: Math.max(58, linesHeight + 20)
        radius: 10
        border.width: 1
        border.color: card.copied ? Theme.withAlpha(Theme.green, 0.32) : Theme.white(0.04)
        gradient: Gradient {
            GradientStop { position: 0; color: card.copied ? Theme.withAlpha(Theme.green, 0.20) : Qt.rgba(0, 0, 0, 0.18) }
            GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.10) }
        }

        Text {
            id: hostText
            objectName: "cardHost"
            x: 10
            y: 10 + Math.ceil(surface.spare / 4) + Math.round((surface.firstLineHeight - height) / 2)
            // Beside the check mark the name is only as wide as it needs.
            width: card.copied ? Math.min(implicitWidth, surface.width - 20 - 18, surface.width - 28 - check.width)
                               : surface.width - 24
            text: card.upload ? card.upload.host : ""
            textFormat: Text.PlainText
            font.pointSize: Theme.captionSize
            font.weight: Font.DemiBold
            color: "white"
            elide: Text.ElideRight
        }
        // The check mark is made while the card says "Copied".
        Loader {
            id: check
            x: hostText.x + hostText.width + 4
            y: 10 + Math.ceil(surface.spare / 4) + Math.round((surface.firstLineHeight - height) / 2)
            active: card.copied
            sourceComponent: IconText {
                objectName: "copiedMark"
                symbol: "checkmark.circle.fill"
                size: 13
                color: Theme.green
            }
        }
        Text {
            id: detailText
            objectName: "cardDetail"
            x: 10
            y: 10 + Math.ceil(surface.firstLineHeight + 4 + 3 * surface.spare / 4)
            width: surface.width - 20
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
