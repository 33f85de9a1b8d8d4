import QtQuick
import QtQuick.Layouts
import Ferrywick.Ui
import "Format.js" as Format

// One alias on the Hosts page: choosing it selects it and returns to the Paste page.
Rectangle {
    id: row

    required property AppState appState
    required property string alias
    readonly property bool isSelected: alias === Format.trimmed(appState.settings.host)

    implicitHeight: Math.max(70, content.implicitHeight + 24)
    radius: 14
    color: Theme.white(isSelected ? 0.14 : 0.08)

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 12
        spacing: 12

        HoverCardButton {
            objectName: "selectButton"
            Layout.fillWidth: true
            Accessible.name: row.alias
            Accessible.description: (row.isSelected ? "Selected. " : "") + row.appState.remoteDirFor(row.alias)
            onClicked: {
                row.appState.selectHost(row.alias);
                if (row.appState.selectedPage !== "paste")
                    row.appState.selectedPage = "paste";
            }
            contentItem: HostSummary {
                alias: row.alias
                subtitle: row.appState.settings && row.appState.remoteDirFor(row.alias)
                isSelected: row.isSelected
            }
        }
        IconHoverButton {
            objectName: "editButton"
            systemImage: "pencil"
            toolTip: "Edit host"
            Accessible.name: "Edit host " + row.alias
            onClicked: row.appState.openPanel("editHost", row.alias)
        }
    }
}
