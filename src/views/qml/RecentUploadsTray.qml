pragma ComponentBehavior: Bound

import QtQuick
import Ferrywick.Views

// The six newest uploads on the Paste page.
Column {
    id: tray

    required property AppState appState
    // Each reading of the history makes a script copy of all of it, so it is read once.
    readonly property var newest: Array.from(appState.recentUploads).slice(0, 6)

    visible: newest.length > 0
    spacing: 8

    CopyFeedback {
        id: feedback
        appState: tray.appState
    }

    Item {
        width: tray.width
        height: Math.max(recentLabel.implicitHeight, allButton.implicitHeight)
        Text {
            id: recentLabel
            y: Math.round((parent.height - height) / 2)
            text: "Recent"
            textFormat: Text.PlainText
            font.pointSize: Theme.captionSize
            font.bold: true
            color: Theme.white(Theme.pageTextOpacity)
        }
        PlainButton {
            id: allButton
            // Whole pixels, as the cards' edges below it.
            width: Math.ceil(implicitWidth)
            x: parent.width - width
            y: Math.round((parent.height - height) / 2)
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
                    textFormat: Text.PlainText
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
        width: tray.width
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
