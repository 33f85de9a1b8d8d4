import QtQuick
import Ferrywick.Views

// Copies an upload's remote path again and marks that upload "Copied" for 2 s;
// a newer copy takes the mark and gets its own full 2 s.
QtObject {
    id: feedback

    required property AppState appState
    property string copiedUploadID: ""
    property int copyFeedbackID: 0
    property int expiringID: 0

    function isCopied(upload) {
        return copiedUploadID !== "" && copiedUploadID === String(upload.id);
    }

    function copy(upload) {
        appState.copyRemotePath(upload.remotePath);
        copyFeedbackID += 1;
        expiringID = copyFeedbackID;
        copiedUploadID = String(upload.id);
        expiry.restart();
    }

    readonly property Timer expiry: Timer {
        interval: 2000
        onTriggered: {
            if (feedback.copyFeedbackID === feedback.expiringID)
                feedback.copiedUploadID = "";
        }
    }
}
