import QtQuick
import QtQuick.Layouts
import Ferrywick.Views

// What can be done with the images that wait for their server.
RowLayout {
    id: actions

    required property AppState appState

    spacing: 8
    BorderedButton {
        objectName: "retryButton"
        text: "Retry"
        systemImage: "arrow.clockwise"
        Accessible.name: "Retry"
        onClicked: actions.appState.retryFailedUploads()
    }
    BorderedButton {
        objectName: "discardButton"
        text: "Discard"
        systemImage: "trash"
        Accessible.name: "Discard waiting images"
        onClicked: actions.appState.discardFailedUploads()
    }
}
