import QtQuick
import Ferrywick.Ui

// The layer above the window that holds at most one side panel: a scrim that
// closes it on a click, and the panel sliding in from the right.
Item {
    id: panelLayer

    required property AppState appState
    required property string phase

    readonly property string panel: appState.activePanel
    readonly property bool shown: panel !== ""
    readonly property real panelWidth: panel === "hostPicker" || panel === "" ? 360 : 420

    MouseArea {
        objectName: "scrim"
        anchors.fill: parent
        enabled: panelLayer.shown
        onClicked: {
            if (panelLayer.appState.activePanel !== "")
                panelLayer.appState.closePanel();
        }
        Rectangle {
            anchors.fill: parent
            color: "black"
            opacity: panelLayer.shown ? 0.5 : 0
            Behavior on opacity { NumberAnimation { duration: Theme.panelDuration; easing.type: Easing.OutCubic } }
        }
    }

    Item {
        id: frame
        objectName: "sidePanel"
        width: panelLayer.panelWidth
        height: panelLayer.height - 24
        y: 12
        x: panelLayer.width - width - 12 + (panelLayer.shown ? 0 : width + 24)
        opacity: panelLayer.shown ? 1 : 0
        enabled: panelLayer.shown
        visible: opacity > 0
        Behavior on x { NumberAnimation { duration: Theme.panelDuration; easing.type: Easing.OutCubic } }
        Behavior on opacity { NumberAnimation { duration: Theme.panelDuration; easing.type: Easing.OutCubic } }

        Shadow {
            anchors.fill: parent
            cornerRadius: 18
            blur: 24
            strength: 0.35
        }
        // Clicks on the panel's empty parts must not reach the scrim below.
        MouseArea {
            anchors.fill: parent
        }
        PanelBackground {
            anchors.fill: parent
            phase: panelLayer.phase
        }
        Loader {
            id: content
            objectName: "panelContent"
            anchors.fill: parent
            clip: true
        }
    }

    // Loader makes its item in a context of its own, which Qt 6.4 refuses for components
    // bound to their file; these pages reach the view's properties through its ids.
    // qmllint disable unqualified
    Component {
        id: pickerComponent
        HostPickerPanel {
            appState: panelLayer.appState
            phase: panelLayer.phase
        }
    }
    Component {
        id: editorComponent
        HostEditorPanel {
            appState: panelLayer.appState
            phase: panelLayer.phase
            mode: panelLayer.panel === "editHost" ? "edit" : "add"
            editedAlias: panelLayer.appState.activePanelHost
            onCloseRequested: panelLayer.appState.closePanel()
            onMessagePosted: message => panelLayer.appState.statusText = message
        }
    }
    Component {
        id: recentComponent
        RecentUploadsPanel {
            appState: panelLayer.appState
        }
    }
    // qmllint enable unqualified

    // A new panel, or the editor for another host, always starts fresh.
    readonly property string panelKey: panel + "\n" + (panel === "editHost" ? appState.activePanelHost : "")
    onPanelKeyChanged: {
        content.sourceComponent = undefined;
        if (panel === "hostPicker")
            content.sourceComponent = pickerComponent;
        else if (panel === "addHost" || panel === "editHost")
            content.sourceComponent = editorComponent;
        else if (panel === "recentUploads")
            content.sourceComponent = recentComponent;
    }
    Component.onCompleted: panelKeyChanged()
}
