import QtQuick
import Ferrywick.Ui
import "Format.js" as Format

// The main window's content: sidebar and page, the first-success notice, the
// side-panel layer and the drop target for files.
Item {
    id: root

    required property AppState appState
    required property Updater updater
    property string appVersion

    readonly property string phase: appState.connectionPhase
    property bool isDropTargeted: false

    // Uploads every local file of a drop at once; false when the drop holds none.
    function handleDrop(urls) {
        const paths = [];
        for (let i = 0; i < urls.length; ++i) {
            const path = Format.localPath(urls[i]);
            if (path !== "")
                paths.push(path);
        }
        if (paths.length === 0)
            return false;
        appState.uploadDroppedFiles(paths);
        return true;
    }

    AppBackground {
        anchors.fill: parent
        phase: root.phase
    }

    Row {
        anchors.fill: parent

        Sidebar {
            height: parent.height
            appState: root.appState
            updater: root.updater
            phase: root.phase
        }
        Loader {
            id: page
            objectName: "page"
            width: parent.width - 86
            height: parent.height
            sourceComponent: {
                switch (root.appState.selectedPage) {
                case "hosts": return hostsPage;
                case "settings": return settingsPage;
                case "feedback": return feedbackPage;
                default: return pastePage;
                }
            }
            onLoaded: fadeIn.restart()
            NumberAnimation {
                id: fadeIn
                target: page.item
                property: "opacity"
                from: 0
                to: 1
                duration: Theme.pageDuration
                easing.type: Easing.InOutQuad
            }
        }
    }

    // Loader makes its item in a context of its own, which Qt 6.4 refuses for components
    // bound to their file; these pages reach the view's properties through its ids.
    // qmllint disable unqualified
    Component {
        id: pastePage
        PastePage { appState: root.appState }
    }
    Component {
        id: hostsPage
        HostsPage {
            appState: root.appState
            phase: root.phase
        }
    }
    Component {
        id: settingsPage
        SettingsPage {
            appState: root.appState
            updater: root.updater
            appVersion: root.appVersion
            fieldColumnWidth: 240
        }
    }
    Component {
        id: feedbackPage
        FeedbackPage {}
    }
    // qmllint enable unqualified

    FirstSuccessToast {
        objectName: "firstSuccessToast"
        anchors.right: parent.right
        anchors.rightMargin: 22
        y: shown ? 22 : -height
        Behavior on y { NumberAnimation { duration: Theme.panelDuration; easing.type: Easing.OutCubic } }
        phase: root.phase
        shown: root.appState.showFirstSuccess
    }

    SidePanelLayer {
        anchors.fill: parent
        z: 10
        appState: root.appState
        phase: root.phase
    }

    DropArea {
        objectName: "dropArea"
        anchors.fill: parent
        z: 11
        onEntered: drag => {
            if (!drag.hasUrls) {
                drag.accepted = false;
                return;
            }
            drag.acceptProposedAction();
            root.isDropTargeted = true;
        }
        onExited: root.isDropTargeted = false
        onDropped: drop => {
            root.isDropTargeted = false;
            if (root.handleDrop(drop.urls))
                drop.acceptProposedAction();
            else
                drop.accepted = false;
        }
    }

    Rectangle {
        objectName: "dropHighlight"
        anchors.fill: parent
        anchors.margins: 6
        z: 12
        radius: 18
        color: "transparent"
        border.width: 2
        border.color: Theme.white(0.4)
        opacity: root.isDropTargeted ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: Theme.dropDuration; easing.type: Easing.InOutQuad } }
    }
}
