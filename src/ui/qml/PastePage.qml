import QtQuick
import QtQuick.Layouts
import Ferrywick.Ui

Item {
    id: page

    required property AppState appState

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 24
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.bottomMargin: 20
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
