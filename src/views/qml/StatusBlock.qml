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
    // As wide as its text needs, centred, a little apart from the lines above. Made the first
    // time there is an error to show, and its file is read only then: most starts show none.
    Item {
        id: errorLine
        objectName: "statusError"

        readonly property string message: block.appState.statusText
        readonly property bool isSuccess: false

        visible: block.appState.statusKind === "error"
        width: errorView.width
        height: errorView.height + 4
        x: Math.round((block.width - width) / 2)

        Loader {
            id: errorView
            y: 4
            width: item ? Math.min(Math.ceil((item as Item).implicitWidth), block.width) : 0
            height: item ? Math.ceil((item as Item).implicitHeight) : 0
            active: false
            onVisibleChanged: if (visible) active = true
            Component.onCompleted: {
                if (visible)
                    active = true;
            }
            source: "StatusMessageView.qml"
            onLoaded: item.message = Qt.binding(() => errorLine.message)
        }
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
    // Made the first time any image waits.
    Loader {
        readonly property bool wanted: block.appState.failedUploadCount > 0
        visible: wanted
        width: item ? Math.ceil((item as Item).implicitWidth) : 0
        x: Math.round((block.width - width) / 2)
        function make() {
            if (wanted && status === Loader.Null)
                setSource("WaitingActions.qml", { "appState": block.appState });
        }
        onWantedChanged: make()
        Component.onCompleted: make()
    }
}
