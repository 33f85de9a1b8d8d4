import QtQuick
import Ferrywick.Views

// The column of page buttons; choosing any page also closes a side panel.
Rectangle {
    id: sidebar

    required property AppState appState
    required property Updater updater
    required property string phase

    function choose(page) {
        if (appState.selectedPage !== page)
            appState.selectedPage = page;
        appState.closePanel();
    }

    implicitWidth: 86
    color: Qt.rgba(0, 0, 0, 0.2)

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 18

        Item { width: 1; height: 52 - parent.spacing }
        SidebarButton {
            objectName: "sidebarPaste"
            text: "Paste"
            systemImage: "power.circle"
            isSelected: sidebar.appState.selectedPage === "paste"
            onClicked: sidebar.choose("paste")
        }
        SidebarButton {
            objectName: "sidebarHosts"
            text: "Hosts"
            systemImage: "server.rack"
            isSelected: sidebar.appState.selectedPage === "hosts"
            onClicked: sidebar.choose("hosts")
        }
        // Made when an update is first offered: most runs never show the button, and its
        // label and symbol would each open a font of their own at start. Its file is read only
        // then too: its tool tip is the one thing on the first page that needs the controls.
        Loader {
            id: updateButton
            objectName: "sidebarUpdate"
            readonly property bool offered: sidebar.updater.updateAvailable
            // In the column only while it can be seen, as the button itself.
            visible: item !== null && (item as Item).opacity > 0
            function make() {
                if (offered && status === Loader.Null)
                    setSource("UpdateSidebarButton.qml", { "phase": sidebar.phase });
            }
            onOfferedChanged: make()
            Component.onCompleted: make()
            // Made hidden and then bound, so that its first showing fades in too.
            onLoaded: {
                const button = item;
                button.phase = Qt.binding(() => sidebar.phase);
                button.clicked.connect(() => sidebar.updater.checkForUpdates());
                button.shown = Qt.binding(() => updateButton.offered);
            }
        }
        SidebarButton {
            objectName: "sidebarFeedback"
            text: "Feedback"
            systemImage: "bubble.left.and.bubble.right"
            isSelected: sidebar.appState.selectedPage === "feedback"
            onClicked: sidebar.choose("feedback")
        }
        SidebarButton {
            objectName: "sidebarSettings"
            text: "Settings"
            systemImage: "slider.horizontal.3"
            isSelected: sidebar.appState.selectedPage === "settings"
            onClicked: sidebar.choose("settings")
        }
    }
}
