import QtQuick

Window {
    objectName: "root"
    required property QtObject appState
    required property QtObject updater
    required property string appVersion
    property string version: appVersion
    property string page: appState.selectedPage
    property bool canCheck: updater.canCheckForUpdates
}
