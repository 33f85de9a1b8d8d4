import QtQuick
import QtQuick.Layouts
import Ferrywick.Views
import "Format.js" as Format

// One alias on the Hosts page: choosing it selects it and returns to the Paste page. A host of
// an included file is marked with that file and opens read-only.
Rectangle {
    id: row

    required property AppState appState
    required property string alias
    // The included file that defines the host, for the user to read; empty for ~/.ssh/config.
    property string sourceFile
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
                + (row.sourceFile !== "" ? ". From " + row.sourceFile : "")
            onClicked: {
                row.appState.selectHost(row.alias);
                if (row.appState.selectedPage !== "paste")
                    row.appState.selectedPage = "paste";
            }
            contentItem: HostSummary {
                alias: row.alias
                subtitle: row.appState.settings && row.appState.remoteDirFor(row.alias)
                isSelected: row.isSelected
                sourceFile: row.sourceFile
            }
        }
        IconHoverButton {
            objectName: "editButton"
            systemImage: row.sourceFile !== "" ? "doc" : "pencil"
            toolTip: row.sourceFile !== "" ? "Show host" : "Edit host"
            Accessible.name: (row.sourceFile !== "" ? "Show host " : "Edit host ") + row.alias
            onClicked: row.appState.openPanel("editHost", row.alias)
        }
    }
}
