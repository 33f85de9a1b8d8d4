import QtQuick
import Ferrywick.Views

Column {
    id: block

    required property AppState appState

    spacing: 6

    Text {
        objectName: "statusTitle"
        width: block.width
        horizontalAlignment: Text.AlignHCenter
        text: block.appState.isConnecting ? "Connecting..." : (block.appState.isOn ? "Paste mode is on" : "Paste mode is off")
        textFormat: Text.PlainText
        font.pointSize: Theme.title3Size
        font.weight: Font.DemiBold
        color: "white"
    }
    Text {
        objectName: "statusSubtitle"
        width: block.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: block.appState.isConnecting ? "Checking SSH and preparing screenshot watching."
            : (block.appState.isOn ? "Copy a screenshot, then press Ctrl + Shift + V in your remote agent."
                                   : "Choose an SSH host, then tap the power button.")
        textFormat: Text.PlainText
        font.pointSize: Theme.calloutSize
        color: Theme.white(Theme.pageTextOpacity)
    }
    // The folder whose screenshots are uploaded too, while paste mode watches one.
    Text {
        objectName: "watchedFolder"
        width: block.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        visible: text !== ""
        text: block.appState.watchedFolderText
        textFormat: Text.PlainText
        font.pointSize: Theme.calloutSize
        color: Theme.white(Theme.pageTextOpacity)
    }
    // As wide as its text needs, centred, a little apart from the lines above.
    StatusMessageView {
        objectName: "statusError"
        width: Math.min(Math.ceil(implicitWidth), block.width)
        x: Math.round((block.width - width) / 2)
        topPadding: 4
        visible: block.appState.statusKind === "error"
        message: block.appState.statusText
    }
    // Images that failed wait until they reach their server; this stays while any wait.
    Text {
        objectName: "waitingCount"
        width: block.width
        horizontalAlignment: Text.AlignHCenter
        visible: block.appState.failedUploadCount > 0
        text: block.appState.failedUploadCount === 1 ? "1 image is waiting to be sent."
                                                     : block.appState.failedUploadCount + " images are waiting to be sent."
        textFormat: Text.PlainText
        font.pointSize: Theme.calloutSize
        color: Theme.white(Theme.pageTextOpacity)
    }
    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        visible: block.appState.failedUploadCount > 0
        spacing: 8
        BorderedButton {
            objectName: "retryButton"
            text: "Retry"
            systemImage: "arrow.clockwise"
            Accessible.name: "Retry"
            onClicked: block.appState.retryFailedUploads()
        }
        BorderedButton {
            objectName: "discardButton"
            text: "Discard"
            systemImage: "trash"
            Accessible.name: "Discard waiting images"
            onClicked: block.appState.discardFailedUploads()
        }
    }
}
