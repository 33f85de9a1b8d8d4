import QtQuick
import QtQuick.Window

// The main window; the engine's context provides appState, updater and appVersion.
Window {
    id: window

    readonly property QtObject sharedState: appState
    readonly property QtObject sharedUpdater: updater
    readonly property string version: appVersion

    title: "Ferrywick"
    width: 640
    height: 640
    minimumWidth: 640
    maximumWidth: 640
    minimumHeight: 640
    maximumHeight: 640
    color: "#0d082e"

    MainWindowView {
        anchors.fill: parent
        appState: window.sharedState
        updater: window.sharedUpdater
        appVersion: window.version
    }
}
