import QtQuick
import QtTest
import Ferrywick.Ui

// The window's frame: side panels, sidebar, drops.
Item {
    id: root
    width: 640
    height: 640

    Component {
        id: mockState
        MockAppState {}
    }
    Component {
        id: mockUpdater
        MockUpdater {}
    }
    Component {
        id: windowView
        MainWindowView {
            width: 640
            height: 640
        }
    }

    TestCase {
        name: "MainWindow"
        when: windowShown

        property QtObject state
        property QtObject updater
        property Item view

        function init() {
            state = mockState.createObject(root);
            updater = mockUpdater.createObject(root);
            view = createTemporaryObject(windowView, root, { "appState": state, "updater": updater });
            verify(view);
        }

        function openPanel(name) {
            state.openPanel(name, "");
            state.calls = [];
            const panel = findChild(view, "sidePanel");
            tryCompare(panel, "x", view.width - panel.width - 12);
            tryCompare(panel, "opacity", 1);
            return panel;
        }

        function test_scrimClickClosesPanel() {
            openPanel("recentUploads");
            mouseClick(view, 60, 320);
            compare(state.activePanel, "");
            compare(state.callsNamed("closePanel").length, 1);
        }

        function test_clickInsidePanelKeepsIt() {
            const panel = openPanel("recentUploads");
            // An empty spot of the panel, below its header.
            mouseClick(panel, panel.width / 2, panel.height - 40);
            compare(state.activePanel, "recentUploads");
            compare(state.calls.length, 0);
        }

        function test_closedLayerLetsClicksThrough() {
            // With no panel the layer must not swallow clicks meant for the page.
            mouseClick(findChild(view, "hostCard"));
            compare(state.activePanel, "hostPicker");
        }

        function test_sidebarClosesPanel_data() {
            return [
                { "tag": "same page", "page": "paste", "button": "sidebarPaste" },
                { "tag": "other page", "page": "settings", "button": "sidebarSettings" }
            ];
        }

        function test_sidebarClosesPanel(data) {
            openPanel("hostPicker");
            // The scrim covers the sidebar, so this is the keyboard's way of pressing it.
            findChild(view, data.button).clicked();
            compare(state.selectedPage, data.page);
            compare(state.activePanel, "");
        }

        function test_updateButtonOnlyWithUpdate() {
            const button = findChild(view, "sidebarUpdate");
            verify(!button.visible);
            updater.updateAvailable = true;
            tryCompare(button, "opacity", 1);
            mouseClick(button);
            compare(updater.checks, 1);
        }

        function test_dropOfFilesUploadsAllOfThem() {
            const urls = ["file:///tmp/one.png", "file:///tmp/two%20words.png", "https://example.com/x.png", "file:///tmp/three.pdf"];
            verify(dropSimulator.dropUrls(view, urls));
            const uploads = state.callsNamed("uploadDroppedFiles");
            compare(uploads.length, 1);
            compare(uploads[0].args[0], ["/tmp/one.png", "/tmp/two words.png", "/tmp/three.pdf"]);
            compare(view.isDropTargeted, false);
        }

        function test_dropWithoutFileUrlIsRefused_data() {
            return [
                { "tag": "web address", "urls": ["https://example.com/shot.png"] },
                { "tag": "remote file host", "urls": ["file://server/share/shot.png"] }
            ];
        }

        function test_dropWithoutFileUrlIsRefused(data) {
            verify(!dropSimulator.dropUrls(view, data.urls));
            compare(state.callsNamed("uploadDroppedFiles").length, 0);
        }

        function test_textDropIsRefused() {
            verify(!dropSimulator.dropText(view, "/tmp/one.png"));
            compare(state.callsNamed("uploadDroppedFiles").length, 0);
        }

        function test_hoverShowsDropHighlight() {
            verify(dropSimulator.hoverUrls(view, ["file:///tmp/one.png"]));
            compare(view.isDropTargeted, true);
            dropSimulator.leave(view);
            compare(view.isDropTargeted, false);
        }

        function test_firstSuccessNoticeFollowsState() {
            const toast = findChild(view, "firstSuccessToast");
            verify(!toast.visible);
            state.showFirstSuccess = true;
            tryCompare(toast, "opacity", 1);
            state.showFirstSuccess = false;
            tryCompare(toast, "visible", false);
        }
    }
}
