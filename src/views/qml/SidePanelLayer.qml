import QtQuick
import Ferrywick.Views

// The layer above the window that holds at most one side panel: a scrim that
// closes it on a click, and the panel sliding in from the right. The panel keeps
// its content while it slides out; keyboard focus moves into it when it opens.
FocusScope {
    id: panelLayer

    required property AppState appState
    required property string phase

    readonly property string panel: appState.activePanel
    readonly property bool shown: panel !== ""
    // The outcome of an edit made in a panel, for the status line and the page below.
    signal outcomePosted(string message, bool ok)

    // The panel on show, or while sliding out the one that was.
    property string loadedPanel
    property string loadedHost
    readonly property real panelWidth: loadedPanel === "hostPicker" || loadedPanel === "" ? 360 : 420

    MouseArea {
        objectName: "scrim"
        anchors.fill: parent
        enabled: panelLayer.shown
        // Takes the hover too, so nothing under the scrim lights up.
        hoverEnabled: true
        onClicked: {
            if (panelLayer.appState.activePanel !== "")
                panelLayer.appState.closePanel();
        }
        Rectangle {
            anchors.fill: parent
            color: "black"
            opacity: panelLayer.shown ? 0.5 : 0
            visible: opacity > 0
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
        onVisibleChanged: {
            if (!visible && !panelLayer.shown) {
                content.source = "";
                panelLayer.loadedPanel = "";
            }
        }
        Behavior on x { NumberAnimation { duration: Theme.panelDuration; easing.type: Easing.OutCubic } }
        Behavior on opacity { NumberAnimation { duration: Theme.panelDuration; easing.type: Easing.OutCubic } }

        // The panel's shadow and surface exist only while it is in view: most of the time no
        // panel is open, and the surface's glow is a painted canvas.
        Loader {
            anchors.fill: parent
            active: frame.visible
            sourceComponent: frameSurface
        }
        Loader {
            id: content
            objectName: "panelContent"
            anchors.fill: parent
            clip: true
            focus: true
            // Focus goes to the first field or control of the panel that opened.
            onLoaded: {
                panelLayer.bindPanel();
                Qt.callLater(() => { // qmllint disable type
                    if (item && panelLayer.shown && typeof item.focusFirst === "function")
                        item.focusFirst();
                });
            }
        }
    }

    // Loader makes its item in a context of its own, which Qt 6.4 refuses for components
    // bound to their file; these pages reach the view's properties through its ids.
    // qmllint disable unqualified
    Component {
        id: frameSurface
        Item {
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
        }
    }
    // qmllint enable unqualified

    // A new panel, or the editor for another host, always starts fresh.
    readonly property string panelKey: panel + "\n" + (panel === "editHost" ? appState.activePanelHost : "")
    onPanelKeyChanged: {
        // Closing leaves the content in place until the panel is out of view.
        if (panel === "")
            return;
        content.source = "";
        loadedPanel = panel;
        loadedHost = panel === "editHost" ? appState.activePanelHost : "";
        // A panel's file is read when it first opens, not with the window.
        if (panel === "hostPicker")
            content.setSource("HostPickerPanel.qml", { "appState": appState, "phase": phase });
        else if (panel === "addHost" || panel === "editHost")
            content.setSource("HostEditorPanel.qml", {
                "appState": appState,
                "phase": phase,
                "mode": loadedPanel === "editHost" ? "edit" : "add",
                "editedAlias": loadedHost
            });
        else if (panel === "recentUploads")
            content.setSource("RecentUploadsPanel.qml", { "appState": appState });
    }

    // What changes while a panel is open stays bound to it.
    function bindPanel() {
        const item = content.item;
        if (!item || loadedPanel === "recentUploads")
            return;
        item.phase = Qt.binding(() => panelLayer.phase);
        if (loadedPanel !== "addHost" && loadedPanel !== "editHost")
            return;
        item.mode = Qt.binding(() => panelLayer.loadedPanel === "editHost" ? "edit" : "add");
        item.editedAlias = Qt.binding(() => panelLayer.loadedHost);
        item.closeRequested.connect(panelLayer.appState.closePanel);
        item.outcomePosted.connect(panelLayer.outcomePosted);
    }
    Component.onCompleted: panelKeyChanged()
}
