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
        // label and symbol would each open a font of their own at start.
        Loader {
            id: updateButton
            objectName: "sidebarUpdate"
            readonly property bool offered: sidebar.updater.updateAvailable
            // In the column only while it can be seen, as the button itself.
            visible: item !== null && (item as Item).opacity > 0
            active: false
            onOfferedChanged: if (offered) active = true
            Component.onCompleted: active = offered
            // The component reaches the sidebar through its id, which qmllint of Qt 6.4 flags.
            // qmllint disable unqualified
            sourceComponent: UpdateSidebarButton {
                // Made hidden and then bound, so that its first showing fades in too.
                property bool shown: false
                phase: sidebar.phase
                visible: opacity > 0
                opacity: shown ? 1 : 0
                scale: shown ? (hovered ? 1.04 : 1) : 0.85
                Behavior on opacity { NumberAnimation { duration: 320; easing.type: Easing.OutBack } }
                onClicked: sidebar.updater.checkForUpdates()
            }
            // qmllint enable unqualified
            onLoaded: item.shown = Qt.binding(() => updateButton.offered)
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
