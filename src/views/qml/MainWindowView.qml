import QtQuick
import Ferrywick.Views
import "Format.js" as Format

// The main window's content: sidebar and page, the first-success notice, the
// side-panel layer and the drop target for files.
FocusScope {
    id: root

    required property AppState appState
    required property Updater updater
    property string appVersion

    readonly property string phase: appState.connectionPhase
    readonly property bool panelShown: appState.activePanel !== ""
    property bool isDropTargeted: false
    // The last outcome of a host edit or of opening the config file, shown on the Hosts
    // page where the user acted; a new page starts without one.
    property var hostsOutcome: null
    Connections {
        target: root.appState
        function onSelectedPageChanged() {
            root.hostsOutcome = null;
        }
    }

    function showHostsOutcome(message, ok) {
        hostsOutcome = { "message": message, "ok": ok };
        appState.showOutcome(message, ok);
    }

    focus: true
    // Escape closes the open panel; an open dialog takes Escape itself first.
    Keys.onEscapePressed: event => {
        if (panelShown) {
            appState.closePanel();
            event.accepted = true;
        } else {
            event.accepted = false;
        }
    }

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

    // A control that takes the keyboard focus outside the scrolled part of a page or
    // panel scrolls into view.
    function revealFocus() {
        const item = Window.activeFocusItem;
        for (let p = item ? item.parent : null; p; p = p.parent) {
            const flick = p.parent;
            if (!flick || flick.contentItem !== p || flick.flicking === undefined)
                continue;
            const top = item.mapToItem(p, 0, 0).y;
            if (top < flick.contentY)
                flick.contentY = Math.max(0, top - 8);
            else if (top + item.height > flick.contentY + flick.height)
                flick.contentY = Math.max(0, Math.min(flick.contentHeight - flick.height, top + item.height - flick.height + 8));
            return;
        }
    }
    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() {
            root.revealFocus();
        }
    }

    AppBackground {
        anchors.fill: parent
        phase: root.phase
    }

    Row {
        anchors.fill: parent
        // While a panel is open the page under the scrim takes no clicks, hover or
        // keyboard focus, so Tab stays inside the panel.
        enabled: !root.panelShown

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
            onLoaded: {
                root.bindPage();
                fadeIn.restart();
            }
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

    // Only the page on show exists, and only its file is read: the other pages, and the text
    // fields, menus and lists they use, are loaded on their first visit.
    readonly property string selectedPage: appState.selectedPage
    onSelectedPageChanged: showPage()
    Component.onCompleted: showPage()

    function showPage() {
        switch (selectedPage) {
        case "hosts":
            page.setSource("HostsPage.qml", { "appState": appState, "phase": phase, "outcome": hostsOutcome });
            break;
        case "settings":
            page.setSource("SettingsPage.qml", {
                "appState": appState,
                "updater": updater,
                "appVersion": appVersion,
                "fieldColumnWidth": 240
            });
            break;
        case "feedback":
            page.setSource("FeedbackPage.qml", {});
            break;
        default:
            page.setSource("PastePage.qml", { "appState": appState });
            break;
        }
    }

    // What changes while a page is on show stays bound to it.
    function bindPage() {
        const item = page.item;
        if (selectedPage !== "hosts" || !item)
            return;
        item.phase = Qt.binding(() => root.phase);
        item.outcome = Qt.binding(() => root.hostsOutcome);
        item.outcomePosted.connect(root.showHostsOutcome);
    }

    // The notice is made at the first success it tells of, and its file read only then: most
    // starts never show it.
    Loader {
        id: toastLoader
        readonly property bool wanted: root.appState.showFirstSuccess
        anchors.right: parent.right
        anchors.rightMargin: 22
        function make() {
            if (wanted && status === Loader.Null)
                setSource("FirstSuccessToast.qml", { "objectName": "firstSuccessToast", "phase": root.phase });
        }
        onWantedChanged: make()
        Component.onCompleted: make()
        // Made hidden and then bound, so that it slides in.
        onLoaded: {
            const toast = item;
            toast.phase = Qt.binding(() => root.phase);
            toast.shown = Qt.binding(() => toastLoader.wanted);
        }
    }

    SidePanelLayer {
        anchors.fill: parent
        z: 10
        focus: root.panelShown
        onOutcomePosted: (message, ok) => root.showHostsOutcome(message, ok)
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
