pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Ferrywick.Views

// Every upload of the history; a click copies its path again.
Item {
    id: panel

    required property AppState appState
    // Refreshed now and then so the ages stay current while the panel is open.
    property date now: new Date()

    function focusFirst() {
        if (rowRepeater.count > 0)
            rowRepeater.itemAt(0).forceActiveFocus(Qt.TabFocusReason);
        else
            closeButton.forceActiveFocus(Qt.TabFocusReason);
    }

    CopyFeedback {
        id: feedback
        appState: panel.appState
    }
    Timer {
        interval: 20000
        repeat: true
        running: true
        onTriggered: panel.now = new Date()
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
                    text: "Recent Paths"
                    font.pointSize: Theme.title2Size
                    font.weight: Font.DemiBold
                    color: "white"
                }
                Text {
                    text: "Click any path to copy it again."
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
            visible: panel.appState.recentUploads.length === 0
            title: "No uploads yet"
            subtitle: "Uploaded paths will appear here."
        }

        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: panel.appState.recentUploads.length > 0
            contentHeight: rows.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: rows
                width: parent.width
                spacing: 10
                Repeater {
                    id: rowRepeater
                    objectName: "recentRows"
                    model: panel.appState.recentUploads
                    RecentRow {
                        required property var modelData
                        width: rows.width
                        upload: modelData
                        now: panel.now
                        copied: feedback.isCopied(modelData)
                        onClicked: feedback.copy(modelData)
                    }
                }
            }
        }
        Item {
            Layout.fillHeight: true
            visible: panel.appState.recentUploads.length === 0
        }
    }
}
