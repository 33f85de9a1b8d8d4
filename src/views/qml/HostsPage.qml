pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Ferrywick.Views

Flickable {
    id: page

    required property AppState appState
    required property string phase
    // {message, ok} of the last host edit or config opening, or null.
    property var outcome: null

    signal outcomePosted(string message, bool ok)

    contentHeight: column.implicitHeight + 56
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    function openAddEditor() {
        if (appState.selectedPage !== "hosts")
            appState.selectedPage = "hosts";
        appState.openPanel("addHost", "");
    }

    ColumnLayout {
        id: column
        x: 30
        y: 30
        width: page.width - 60
        spacing: 18

        RowLayout {
            Layout.fillWidth: true
            PageHeader {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                title: "Hosts"
                subtitle: "Use SSH aliases you already have, or add a new one."
            }
            PrimaryButton {
                objectName: "addNewButton"
                Layout.alignment: Qt.AlignTop
                phase: page.phase
                text: "Add New"
                systemImage: "plus"
                minimumWidth: 106
                minimumHeight: 36
                onClicked: page.openAddEditor()
            }
        }

        SectionTitle { title: "Existing SSH Config Hosts" }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                objectName: "hostRows"
                model: page.appState.sshHosts
                HostRow {
                    required property string modelData
                    objectName: "hostRow"
                    Layout.fillWidth: true
                    appState: page.appState
                    alias: modelData
                }
            }
            EmptyCard {
                Layout.fillWidth: true
                visible: page.appState.sshHosts.length === 0 && page.appState.includedHosts.length === 0
                title: "No hosts found"
                subtitle: "Add one with the button above or create a Host entry in ~/.ssh/config."
            }
        }

        SectionTitle {
            visible: page.appState.includedHosts.length > 0
            title: "From Included Files"
        }

        ColumnLayout {
            Layout.fillWidth: true
            visible: page.appState.includedHosts.length > 0
            spacing: 8
            Repeater {
                objectName: "includedHostRows"
                model: page.appState.includedHosts
                HostRow {
                    required property var modelData
                    objectName: "includedHostRow"
                    Layout.fillWidth: true
                    appState: page.appState
                    alias: modelData.alias
                    sourceFile: modelData.displayFile
                }
            }
        }

        RowLayout {
            spacing: 10
            BorderedButton {
                objectName: "reloadButton"
                text: "Reload"
                systemImage: "arrow.clockwise"
                minimumWidth: 92
                minimumHeight: 34
                onClicked: page.appState.reloadHosts()
            }
            BorderedButton {
                objectName: "openConfigButton"
                text: "Open SSH Config"
                systemImage: "doc"
                minimumWidth: 132
                minimumHeight: 34
                onClicked: {
                    const result = page.appState.openSSHConfig();
                    page.outcomePosted(result.message, result.ok);
                }
            }
        }

        StatusMessageView {
            objectName: "hostsOutcome"
            Layout.fillWidth: true
            visible: page.outcome !== null && page.outcome.message !== ""
            message: page.outcome ? page.outcome.message : ""
            isSuccess: page.outcome ? page.outcome.ok : false
        }
    }
}
