import QtQuick

Item {
    objectName: "root"
    property string version: appVersion
    property string page: appState.selectedPage
    property bool canCheck: updater.canCheckForUpdates
}
