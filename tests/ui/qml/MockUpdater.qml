import QtQuick

QtObject {
    property bool canCheckForUpdates: true
    property bool updateAvailable: false
    property int checks: 0

    function checkForUpdates() { checks += 1; }
}
