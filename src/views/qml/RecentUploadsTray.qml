pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Ferrywick.Views

// The six newest uploads on the Paste page.
ColumnLayout {
    id: tray

    required property AppState appState
    readonly property var newest: Array.from(appState.recentUploads).slice(0, 6)

    visible: appState.recentUploads.length > 0
    spacing: 8

    CopyFeedback {
        id: feedback
        appState: tray.appState
    }

    RowLayout {
        Layout.fillWidth: true
        Text {
            text: "Recent"
            font.pointSize: Theme.captionSize
            font.bold: true
            color: Theme.white(Theme.pageTextOpacity)
        }
        Item { Layout.fillWidth: true }
        PlainButton {
            id: allButton
            objectName: "allButton"
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.Button
            Accessible.name: "All recent uploads"
            leftPadding: 14
            topPadding: 6
            bottomPadding: 6
            onClicked: tray.appState.openPanel("recentUploads", "")
            contentItem: Row {
                spacing: 3
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "All"
                    font.pointSize: Theme.captionSize
                    color: Theme.white(Theme.pageTextOpacity)
                }
                IconText {
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "chevron.right"
                    size: 13
                    color: Theme.white(Theme.pageTextOpacity)
                }
            }
            HoverHandler { cursorShape: Qt.PointingHandCursor }
            FocusRing {
                shown: allButton.visualFocus
                cornerRadius: 6
            }
        }
    }

    Grid {
        id: grid
        Layout.fillWidth: true
        columns: 3
        spacing: 8
        readonly property real cellWidth: Math.max(10, (width - 2 * spacing) / 3)

        Repeater {
            objectName: "recentCards"
            model: tray.newest
            RecentCard {
                required property var modelData
                width: grid.cellWidth
                upload: modelData
                copied: feedback.isCopied(modelData)
                onClicked: feedback.copy(modelData)
            }
        }
    }
}
