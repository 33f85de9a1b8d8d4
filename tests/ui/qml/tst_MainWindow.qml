import QtQuick
import QtTest
import Ferrywick.Ui
import Ferrywick.Test

// The window's frame: side panels, sidebar, drops.
Item {
    id: root
    width: 640
    height: 640

    Component {
        id: fixtureComponent
        ViewsFixture {}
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

        property ViewsFixture fixture
        property AppState state
        property Item view

        function init() {
            fixture = createTemporaryObject(fixtureComponent, root);
            state = fixture.appState;
            fixture.writeHosts(["vps"]);
            view = createTemporaryObject(windowView, root, { "appState": state, "updater": fixture.updater });
            verify(view);
        }

        function openPanel(name) {
            state.openPanel(name, "");
            const panel = findChild(view, "sidePanel");
            tryCompare(panel, "x", view.width - panel.width - 12);
            tryCompare(panel, "opacity", 1);
            return panel;
        }

        function test_scrimClickClosesPanel() {
            openPanel("recentUploads");
            mouseClick(view, 60, 320);
            compare(state.activePanel, "");
        }

        function test_clickInsidePanelKeepsIt() {
            const panel = openPanel("recentUploads");
            // An empty spot of the panel, below its header.
            mouseClick(panel, panel.width / 2, panel.height - 40);
            compare(state.activePanel, "recentUploads");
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

        function test_updateButtonHiddenWithoutUpdate() {
            verify(!fixture.updater.updateAvailable);
            verify(!findChild(view, "sidebarUpdate").visible);
        }

        function fileUrl(path) {
            return "file://" + encodeURI(path);
        }

        function test_dropOfFilesUploadsAllOfThem() {
            state.selectHost("vps");
            const urls = [fileUrl(fixture.makeImageFile("one.png")), fileUrl(fixture.makeImageFile("two words.png")),
                          "https://example.com/x.png"];
            verify(DropSimulator.dropUrls(view, urls));
            compare(view.isDropTargeted, false);
            tryCompare(state, "statusText", "Uploaded 2 files and copied their paths.");
            compare(state.recentUploads.length, 2);
            compare(fixture.clipboardText.split("\n").length, 2);
            // The first upload to a host shows its notice.
            const toast = findChild(view, "firstSuccessToast");
            verify(state.showFirstSuccess);
            tryCompare(toast, "opacity", 1);
        }

        function test_dropWithoutLocalFileIsRefused_data() {
            return [
                { "tag": "web address", "urls": ["https://example.com/shot.png"], "text": "" },
                { "tag": "remote file host", "urls": ["file://server/share/shot.png"], "text": "" },
                { "tag": "text", "urls": [], "text": "/tmp/one.png" }
            ];
        }

        function test_dropWithoutLocalFileIsRefused(data) {
            state.selectHost("vps");
            const status = state.statusText;
            verify(!(data.text !== "" ? DropSimulator.dropText(view, data.text) : DropSimulator.dropUrls(view, data.urls)));
            compare(state.statusText, status);
            compare(state.recentUploads.length, 0);
        }

        function test_hoverShowsDropHighlight() {
            verify(DropSimulator.hoverUrls(view, ["file:///tmp/one.png"]));
            compare(view.isDropTargeted, true);
            DropSimulator.leave(view);
            compare(view.isDropTargeted, false);
        }
    }
}
