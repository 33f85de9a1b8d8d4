import QtQuick
import QtQuick.Layouts
import Ferrywick.Views

// Scrolls when a long error and six recent cards do not fit; the flexible space
// above the power button takes up any room left over.
Flickable {
    id: page

    required property AppState appState

    contentHeight: Math.max(height, column.implicitHeight + 44)
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    ColumnLayout {
        id: column
        x: 24
        y: 24
        width: page.width - 48
        height: page.contentHeight - 44
        spacing: 14

        PageHeader {
            Layout.fillWidth: true
            title: "Ferrywick"
            subtitle: "Screenshot locally. Paste the remote path."
        }
        Item { Layout.fillHeight: true }
        PowerButton {
            objectName: "powerButton"
            Layout.alignment: Qt.AlignHCenter
            appState: page.appState
        }
        StatusBlock {
            Layout.fillWidth: true
            appState: page.appState
        }
        HostCard {
            objectName: "hostCard"
            Layout.fillWidth: true
            appState: page.appState
        }
        RecentUploadsTray {
            objectName: "recentTray"
            Layout.fillWidth: true
            appState: page.appState
        }
    }
}
