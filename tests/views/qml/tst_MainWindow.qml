import QtQuick
import QtTest
import Ferrywick.Views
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

        function test_updateButtonShownWhileUpdateOffered() {
            verify(!fixture.updater.updateAvailable);
            const slot = findChild(view, "sidebarUpdate");
            verify(!slot.visible);
            compare(slot.item, null);
            fixture.offerUpdate(true);
            tryVerify(() => slot.item !== null && slot.visible);
            tryCompare(slot.item, "opacity", 1);
            compare(slot.item.Accessible.name, "Update");
            compare(slot.item.phase, state.connectionPhase);
            fixture.offerUpdate(false);
            tryVerify(() => !slot.visible);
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

        function isInside(item, ancestor) {
            for (let p = item; p; p = p.parent) {
                if (p === ancestor)
                    return true;
            }
            return false;
        }

        function test_escapeClosesPanel_data() {
            return [{ "tag": "picker", "panel": "hostPicker" }, { "tag": "editor", "panel": "addHost" },
                    { "tag": "recent", "panel": "recentUploads" }];
        }

        function test_escapeClosesPanel(data) {
            openPanel(data.panel);
            keyClick(Qt.Key_Escape);
            compare(state.activePanel, "");
        }

        function test_panelFocusesItsFirstControl_data() {
            return [
                { "tag": "editor", "panel": "addHost", "hosts": ["vps"], "focused": "aliasField" },
                { "tag": "picker with hosts", "panel": "hostPicker", "hosts": ["a", "b"], "selected": "b",
                  "focused": "hostChoice" },
                { "tag": "empty picker", "panel": "hostPicker", "hosts": [], "focused": "closeButton" },
                { "tag": "recent", "panel": "recentUploads", "hosts": ["vps"], "focused": "closeButton" }
            ];
        }

        function test_panelFocusesItsFirstControl(data) {
            fixture.writeHosts(data.hosts);
            if (data.selected)
                state.setSettingsField("host", data.selected);
            openPanel(data.panel);
            const focused = () => view.Window.activeFocusItem;
            tryVerify(() => focused() && focused().objectName === data.focused);
            verify(isInside(focused(), findChild(view, "sidePanel")));
            if (data.selected)
                compare(focused().alias, data.selected);
        }

        function test_tabStaysInsidePanel() {
            fixture.writeHosts(["a", "b"]);
            state.setSettingsField("host", "a");
            const panel = openPanel("hostPicker");
            tryVerify(() => view.Window.activeFocusItem && isInside(view.Window.activeFocusItem, panel));
            const seen = new Set();
            for (let i = 0; i < 12; ++i) {
                keyClick(i >= 6 ? Qt.Key_Backtab : Qt.Key_Tab);
                const item = view.Window.activeFocusItem;
                verify(isInside(item, panel), "focus left the panel for " + (item ? item.objectName : "nothing"));
                seen.add(item);
            }
            // Both hosts, Close, Reload and Add take turns.
            verify(seen.size >= 5);
            // Space on whatever has focus never reaches the power button under the scrim.
            keyClick(Qt.Key_Space);
            verify(!state.isOn && !state.isConnecting);
        }

        function test_pageUnderScrimTakesNoHover() {
            state.setSettingsField("host", "vps");
            openPanel("recentUploads");
            const power = findChild(view, "powerButton");
            mouseMove(power, power.width / 2, power.height / 2);
            wait(0);
            verify(!power.hovered);
            verify(!power.isPowerHovered);
        }

        function test_panelKeepsContentWhileSlidingOut() {
            openPanel("recentUploads");
            const content = findChild(view, "panelContent");
            const panel = findChild(view, "sidePanel");
            state.closePanel();
            // Half-way out the panel still shows what it showed.
            tryVerify(() => panel.opacity < 1 && panel.opacity > 0);
            verify(content.item !== null);
            tryCompare(panel, "visible", false);
            compare(content.item, null);
        }

        function test_hoverShowsDropHighlight() {
            verify(DropSimulator.hoverUrls(view, ["file:///tmp/one.png"]));
            compare(view.isDropTargeted, true);
            DropSimulator.leave(view);
            compare(view.isDropTargeted, false);
        }
    }
}
