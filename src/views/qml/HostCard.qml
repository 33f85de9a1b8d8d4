import QtQuick
import Ferrywick.Views
import "Format.js" as Format

// The chosen host on the Paste page; opens the host picker.
HoverCardButton {
    id: card

    required property AppState appState
    readonly property string host: Format.trimmed(appState.settings.host)
    readonly property bool hasAliases: appState.sshHosts.length > 0 || appState.includedHosts.length > 0

    onClicked: appState.openPanel("hostPicker", "")
    Accessible.name: titleText.text
    Accessible.description: subtitleText.text + (badge.label !== "" ? ". " + badge.label + (badge.reason !== "" ? ": " + badge.reason : "") : "")

    contentItem: Rectangle {
        implicitHeight: Math.max(76, Math.max(44, texts.implicitHeight, trailing.implicitHeight) + 32)
        radius: 14
        color: Theme.white(0.10)

        IconTile {
            x: 16
            y: 16 + Math.round((parent.height - 32 - height) / 2)
            systemImage: "server.rack"
        }
        Column {
            id: texts
            x: 16 + 44 + 14
            y: 16 + Math.round((parent.height - 32 - height) / 2)
            width: trailing.x - 14 - x
            spacing: 3
            Text {
                id: titleText
                objectName: "hostCardTitle"
                width: parent.width
                text: card.host !== "" ? card.host : (card.hasAliases ? "Choose SSH host" : "Add a host")
                textFormat: Text.PlainText
                font.pointSize: Theme.headlineSize
                font.weight: Font.DemiBold
                color: "white"
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                id: subtitleText
                objectName: "hostCardSubtitle"
                width: parent.width
                text: card.host !== "" ? card.appState.settings && card.appState.remoteDirFor(card.host)
                    : (card.hasAliases ? "Use an existing ~/.ssh/config alias" : "Create your first SSH connection")
                textFormat: Text.PlainText
                font.pointSize: Theme.calloutSize
                color: Theme.white(Theme.cardTextOpacity)
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        Row {
            id: trailing
            anchors.right: parent.right
            anchors.rightMargin: 16
            y: 16 + Math.round((parent.height - 32 - height) / 2)
            spacing: 14
            ReadinessBadge {
                id: badge
                objectName: "readinessBadge"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.ceil(implicitWidth)
                readiness: card.host !== "" ? card.appState.readinessByHost[card.host] : undefined
            }
            IconText {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.ceil(implicitWidth)
                symbol: "chevron.right"
                size: 20
                color: Theme.white(0.72)
            }
        }
    }
}
