pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Ferrywick.Views
import "Format.js" as Format

// The narrow panel for choosing the host; a choice closes it.
Item {
    id: panel

    required property AppState appState
    required property string phase
    readonly property string selected: Format.trimmed(appState.settings.host)
    // The hosts of ~/.ssh/config first, then those of the files it includes, each marked with its file.
    readonly property var hostChoices: {
        const choices = [];
        for (const alias of appState.sshHosts)
            choices.push({ "alias": alias, "sourceFile": "" });
        for (const host of appState.includedHosts)
            choices.push({ "alias": host.alias, "sourceFile": host.displayFile });
        return choices;
    }
    readonly property bool useGrid: hostChoices.length >= 7

    // The selected host's button when there is one, else the first host, else Close.
    function focusFirst() {
        const buttons = useGrid ? gridRepeater : listRepeater;
        let target = null;
        for (let i = 0; i < buttons.count; ++i) {
            const button = buttons.itemAt(i);
            if (button && (target === null || button.alias === selected))
                target = button;
        }
        (target || closeButton).forceActiveFocus(Qt.TabFocusReason);
    }

    function choose(alias) {
        appState.selectHost(alias);
        appState.closePanel();
    }

    function background(alias) {
        return alias === selected ? [Theme.white(0.20), Theme.white(0.12)] : [Theme.white(0.12), Theme.white(0.07)];
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 22
        spacing: 18

        RowLayout {
            Layout.fillWidth: true
            ColumnLayout {
                Layout.alignment: Qt.AlignTop
                spacing: 4
                Text {
                    text: "Choose Host"
                    font.pointSize: Theme.title2Size
                    font.weight: Font.DemiBold
                    color: "white"
                }
                Text {
                    text: panel.appState.includedHosts.length > 0 ? "From ~/.ssh/config and the files it includes"
                                                                  : "From ~/.ssh/config"
                    font.pointSize: Theme.bodySize
                    color: Theme.white(Theme.panelTextOpacity)
                }
            }
            Item { Layout.fillWidth: true }
            CloseButton {
                id: closeButton
                objectName: "closeButton"
                Layout.alignment: Qt.AlignTop
                onClicked: panel.appState.closePanel()
            }
        }

        EmptyCard {
            Layout.fillWidth: true
            visible: panel.hostChoices.length === 0
            title: "No hosts found"
            subtitle: "Add one from the Hosts page."
        }

        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: panel.useGrid ? grid.implicitHeight : list.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: list
                objectName: "hostList"
                width: parent.width
                spacing: 10
                visible: !panel.useGrid
                Repeater {
                    id: listRepeater
                    model: panel.useGrid ? [] : panel.hostChoices
                    HoverCardButton {
                        id: listChoice
                        required property var modelData
                        readonly property string alias: modelData.alias
                        readonly property string sourceFile: modelData.sourceFile
                        objectName: "hostChoice"
                        width: list.width
                        Accessible.name: listChoice.alias
                        Accessible.description: (listChoice.alias === panel.selected ? "Selected" : "")
                            + (listChoice.sourceFile !== "" ? (listChoice.alias === panel.selected ? ". " : "") + "From " + listChoice.sourceFile : "")
                        onClicked: panel.choose(listChoice.alias)
                        contentItem: Rectangle {
                            implicitHeight: Math.max(62, summary.implicitHeight + 24)
                            radius: 14
                            gradient: Gradient {
                                GradientStop { position: 0; color: panel.background(listChoice.alias)[0] }
                                GradientStop { position: 1; color: panel.background(listChoice.alias)[1] }
                            }
                            HostSummary {
                                id: summary
                                anchors.fill: parent
                                anchors.margins: 12
                                alias: listChoice.alias
                                subtitle: panel.appState.settings && panel.appState.remoteDirFor(listChoice.alias)
                                subtitleOpacity: Theme.rowTextOpacity
                                isSelected: listChoice.alias === panel.selected
                                sourceFile: listChoice.sourceFile
                            }
                        }
                    }
                }
            }

            Grid {
                id: grid
                objectName: "hostGrid"
                width: parent.width
                columns: 3
                spacing: 8
                visible: panel.useGrid
                readonly property real cellWidth: Math.max(10, (width - 2 * spacing) / 3)
                Repeater {
                    id: gridRepeater
                    model: panel.useGrid ? panel.hostChoices : []
                    HoverCardButton {
                        id: gridChoice
                        required property var modelData
                        readonly property string alias: modelData.alias
                        readonly property string sourceFile: modelData.sourceFile
                        objectName: "hostChoice"
                        width: grid.cellWidth
                        Accessible.name: gridChoice.alias
                        Accessible.description: (gridChoice.alias === panel.selected ? "Selected" : "")
                            + (gridChoice.sourceFile !== "" ? (gridChoice.alias === panel.selected ? ". " : "") + "From " + gridChoice.sourceFile : "")
                        onClicked: panel.choose(gridChoice.alias)
                        contentItem: Rectangle {
                            implicitHeight: Math.max(104, tile.implicitHeight + 20)
                            radius: 14
                            gradient: Gradient {
                                GradientStop { position: 0; color: panel.background(gridChoice.alias)[0] }
                                GradientStop { position: 1; color: panel.background(gridChoice.alias)[1] }
                            }
                            Column {
                                id: tile
                                anchors.centerIn: parent
                                width: parent.width - 20
                                spacing: 7
                                IconTile {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    systemImage: "server.rack"
                                    IconText {
                                        objectName: "selectedMark"
                                        visible: gridChoice.alias === panel.selected
                                        x: parent.width - width / 2 + 7
                                        y: -height / 2 - 6
                                        symbol: "checkmark.circle.fill"
                                        size: 15
                                        color: Theme.green
                                    }
                                }
                                Text {
                                    width: parent.width
                                    horizontalAlignment: Text.AlignHCenter
                                    text: gridChoice.alias
                                    textFormat: Text.PlainText
                                    font.pointSize: Theme.captionSize
                                    font.weight: Font.DemiBold
                                    color: "white"
                                    wrapMode: Text.WrapAnywhere
                                    maximumLineCount: 2
                                    elide: Text.ElideRight
                                    fontSizeMode: Text.HorizontalFit
                                    minimumPointSize: Theme.captionSize * 0.76
                                }
                                Text {
                                    objectName: "sourceFileText"
                                    width: parent.width
                                    visible: gridChoice.sourceFile !== ""
                                    horizontalAlignment: Text.AlignHCenter
                                    text: "From " + gridChoice.sourceFile
                                    font.pointSize: Theme.captionSize * 0.85
                                    color: Theme.white(Theme.rowTextOpacity)
                                    elide: Text.ElideMiddle
                                    maximumLineCount: 1
                                }
                            }
                        }
                    }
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
                onClicked: panel.appState.reloadHosts()
            }
            PrimaryButton {
                objectName: "addButton"
                phase: panel.phase
                text: "Add"
                systemImage: "plus"
                minimumWidth: 78
                minimumHeight: 34
                onClicked: {
                    if (panel.appState.selectedPage !== "hosts")
                        panel.appState.selectedPage = "hosts";
                    panel.appState.openPanel("addHost", "");
                }
            }
        }
    }
}
