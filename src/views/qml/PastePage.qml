import QtQuick
import Ferrywick.Views

// Scrolls when a long error and six recent cards do not fit; the room left over goes
// between the header and the power button, which stays with the parts below it.
Flickable {
    id: page

    required property AppState appState

    contentHeight: Math.max(height, header.height + lower.height + 2 * lower.spacing + 44)
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    PageHeader {
        id: header
        x: 24
        y: 24
        width: page.width - 48
        title: "Ferrywick"
        subtitle: "Screenshot locally. Paste the remote path."
    }
    Column {
        id: lower
        x: 24
        y: page.contentHeight - 20 - height
        width: page.width - 48
        spacing: 14

        PowerButton {
            objectName: "powerButton"
            anchors.horizontalCenter: parent.horizontalCenter
            appState: page.appState
        }
        StatusBlock {
            width: parent.width
            appState: page.appState
        }
        HostCard {
            objectName: "hostCard"
            width: parent.width
            appState: page.appState
        }
        RecentUploadsTray {
            objectName: "recentTray"
            width: parent.width
            appState: page.appState
        }
    }
}
