import QtQuick
import Ferrywick.Views

// The main window; the application hands it the state, the updater and its version.
Window {
    id: window

    required property AppState appState
    required property Updater updater
    required property string appVersion

    title: "Ferrywick"
    width: 640
    height: 640
    minimumWidth: 640
    maximumWidth: 640
    minimumHeight: 560
    color: "#0d082e"

    MainWindowView {
        anchors.fill: parent
        appState: window.appState
        updater: window.updater
        appVersion: window.appVersion
    }
}
