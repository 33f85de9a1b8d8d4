import QtQuick
import QtQuick.Layouts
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
        implicitHeight: Math.max(76, row.implicitHeight + 32)
        radius: 14
        color: Theme.white(0.10)

        RowLayout {
            id: row
            anchors.fill: parent
            anchors.margins: 16
            spacing: 14

            IconTile { systemImage: "server.rack" }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 3
                Text {
                    id: titleText
                    objectName: "hostCardTitle"
                    Layout.fillWidth: true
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
                    Layout.fillWidth: true
                    text: card.host !== "" ? card.appState.settings && card.appState.remoteDirFor(card.host)
                        : (card.hasAliases ? "Use an existing ~/.ssh/config alias" : "Create your first SSH connection")
                    textFormat: Text.PlainText
                    font.pointSize: Theme.calloutSize
                    color: Theme.white(Theme.cardTextOpacity)
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
            ReadinessBadge {
                id: badge
                objectName: "readinessBadge"
                readiness: card.host !== "" ? card.appState.readinessByHost[card.host] : undefined
            }
            IconText {
                symbol: "chevron.right"
                size: 20
                color: Theme.white(0.72)
            }
        }
    }
}
