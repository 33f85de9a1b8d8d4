import QtQuick
import QtTest
import Ferrywick.Views
import Ferrywick.Test

// Hosts page, host picker, host editor and the host drop-down.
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
    Component {
        id: hostsPage
        HostsPage {
            width: 554
            height: 640
            phase: "off"
        }
    }
    Component {
        id: menuField
        HostMenuField {}
    }
    SignalSpy {
        id: chosenSpy
        signalName: "hostChosen"
    }

    TestCase {
        name: "Hosts"
        when: windowShown

        property ViewsFixture fixture
        property AppState state
        property Item lastView

        function init() {
            fixture = createTemporaryObject(fixtureComponent, root);
            state = fixture.appState;
            fixture.writeHosts(["vps"]);
        }

        function aliases(count) {
            const list = [];
            for (let i = 1; i <= count; ++i)
                list.push("host-" + i);
            return list;
        }

        // Text keeps its colour in 8 bits a channel.
        function sameColour(a, b) {
            return [a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a].every(d => Math.abs(d) < 1 / 255);
        }

        function openWindowWith(panel, host) {
            const view = createTemporaryObject(windowView, root, { "appState": state, "updater": fixture.updater });
            lastView = view;
            state.openPanel(panel, host || "");
            const content = findChild(view, "panelContent");
            tryVerify(() => content.item !== null);
            tryCompare(findChild(view, "sidePanel"), "opacity", 1);
            return content.item;
        }

        function choices(panel) {
            const found = [];
            const visit = item => {
                for (let i = 0; i < item.children.length; ++i) {
                    const child = item.children[i];
                    if (child.objectName === "hostChoice")
                        found.push(child);
                    visit(child);
                }
            };
            visit(panel);
            return found;
        }

        function test_pickerListOrGrid_data() {
            return [
                { "tag": "six", "count": 6, "grid": false },
                { "tag": "seven", "count": 7, "grid": true }
            ];
        }

        function test_pickerListOrGrid(data) {
            fixture.writeHosts(aliases(data.count));
            const picker = openWindowWith("hostPicker");
            compare(findChild(picker, "hostGrid").visible, data.grid);
            compare(findChild(picker, "hostList").visible, !data.grid);
            compare(choices(picker).length, data.count);
        }

        function test_pickerChoiceSelectsAndCloses_data() {
            return [{ "tag": "list", "count": 3 }, { "tag": "grid", "count": 8 }];
        }

        function test_pickerChoiceSelectsAndCloses(data) {
            fixture.writeHosts(aliases(data.count));
            const picker = openWindowWith("hostPicker");
            mouseClick(choices(picker)[1]);
            compare(state.settings.host, "host-2");
            compare(state.activePanel, "");
        }

        function test_pickerAddOpensEditorOnHostsPage() {
            const picker = openWindowWith("hostPicker");
            mouseClick(findChild(picker, "addButton"));
            compare(state.selectedPage, "hosts");
            compare(state.activePanel, "addHost");
        }

        function test_hostsPageChoiceSwitchesToPaste() {
            fixture.writeHosts(aliases(2));
            state.selectedPage = "hosts";
            const page = createTemporaryObject(hostsPage, root, { "appState": state });
            const rows = findChild(page, "hostRows");
            mouseClick(findChild(rows.itemAt(1), "selectButton"));
            compare(state.settings.host, "host-2");
            compare(state.selectedPage, "paste");
        }

        function test_hostsPageEditOpensEditor() {
            fixture.writeHosts(aliases(2));
            const page = createTemporaryObject(hostsPage, root, { "appState": state });
            mouseClick(findChild(findChild(page, "hostRows").itemAt(0), "editButton"));
            compare(state.activePanel, "editHost");
            compare(state.activePanelHost, "host-1");
        }

        function test_openConfigOpensTheFileOrSaysWhy() {
            state.selectedPage = "hosts";
            const view = createTemporaryObject(windowView, root, { "appState": state, "updater": fixture.updater });
            const button = findChild(view, "openConfigButton");
            const outcome = findChild(view, "hostsOutcome");
            mouseClick(button);
            compare(fixture.openedFiles.length, 1);
            verify(fixture.openedFiles[0].endsWith("/ssh_config"));
            verify(!outcome.visible);
            fixture.fileOpenFails = true;
            mouseClick(button);
            const reason = "Could not open " + fixture.openedFiles[1] + ".";
            compare(state.statusKind, "error");
            compare(state.statusText, reason);
            // Also where the user clicked, not only on the Paste page.
            verify(outcome.visible);
            compare(outcome.message, reason);
            verify(sameColour(outcome.tone, Theme.errorColor));
        }

        function test_selectedUpToSurroundingSpaces() {
            fixture.writeHosts(["vps", "db"]);
            state.setSettingsField("host", "  vps\n");
            const rows = findChild(createTemporaryObject(hostsPage, root, { "appState": state }), "hostRows");
            // The list is sorted by name: db, then vps.
            compare(rows.itemAt(1).alias, "vps");
            verify(rows.itemAt(1).isSelected);
            verify(findChild(rows.itemAt(1), "selectedMark").visible);
            verify(!rows.itemAt(0).isSelected);
            verify(!findChild(rows.itemAt(0), "selectedMark").visible);
        }

        function test_saveError_keepsEditorOpenInRed() {
            const config = fixture.sshConfigText;
            const editor = openWindowWith("addHost");
            const save = findChild(editor, "saveButton");
            verify(!save.enabled);
            mouseClick(findChild(editor, "aliasField"));
            keyClick(Qt.Key_X);
            compare(save.enabled, false);
            findChild(editor, "hostNameField").text = "203.0.113.7";
            findChild(editor, "portField").text = "ssh";
            verify(save.enabled);
            mouseClick(save);
            compare(state.activePanel, "addHost");
            const message = findChild(editor, "localMessage");
            verify(message.visible);
            compare(message.text, "Port must be a whole number from 1 to 65535.");
            verify(sameColour(message.color, Theme.errorColor));
            compare(state.statusText, message.text);
            compare(state.statusKind, "error");
            compare(fixture.sshConfigText, config);
            compare(findChild(editor, "aliasField").text, "x");
            compare(findChild(editor, "portField").text, "ssh");
        }

        function test_successfulAddClosesAndListsHost() {
            fixture.writeHosts(["db"]);
            state.selectedPage = "hosts";
            const view = createTemporaryObject(windowView, root, { "appState": state, "updater": fixture.updater });
            mouseClick(findChild(view, "addNewButton"));
            const content = findChild(view, "panelContent");
            tryVerify(() => content.item !== null);
            tryCompare(findChild(view, "sidePanel"), "opacity", 1);
            const editor = content.item;
            compare(findChild(editor, "remoteDirField").text, "~/.ferrywick");
            findChild(editor, "aliasField").text = "my-vps";
            findChild(editor, "hostNameField").text = "203.0.113.7";
            findChild(editor, "portField").text = "2222";
            mouseClick(findChild(editor, "saveButton"));
            // The entry is written once OpenSSH has checked it, without holding up the window.
            tryCompare(state, "statusText", "Added my-vps.");
            verify(fixture.sshConfigText.indexOf("Host my-vps\n    HostName 203.0.113.7\n    Port 2222\n") >= 0);
            compare(state.activePanel, "");
            compare(state.statusText, "Added my-vps.");
            compare(state.statusKind, "success");
            const outcome = findChild(view, "hostsOutcome");
            verify(outcome.visible);
            verify(sameColour(outcome.tone, Theme.green));
            const rows = findChild(view, "hostRows");
            compare(rows.count, 2);
            verify(rows.itemAt(1).isSelected);
        }

        function test_editLoadsDetailsAndSavesWithOriginal() {
            const editor = openWindowWith("editHost", "vps");
            compare(findChild(editor, "editorTitle").text, "Edit SSH Connection");
            compare(findChild(editor, "hostNameField").text, "vps.example.net");
            compare(findChild(editor, "portField").text, "2222");
            findChild(editor, "hostNameField").text = "vps.example.org";
            mouseClick(findChild(editor, "saveButton"));
            verify(editor.busy);
            verify(!findChild(editor, "saveButton").enabled);
            tryCompare(state, "statusText", "Saved vps.");
            verify(fixture.sshConfigText.indexOf("HostName vps.example.org") >= 0);
            compare(state.sshHosts, ["vps"]);
            compare(state.activePanel, "");
        }

        function test_deleteConfirmationNamesAliasAndCancelLeavesIt() {
            const editor = openWindowWith("editHost", "vps");
            mouseClick(findChild(editor, "deleteButton"));
            const dialog = findChild(editor, "deleteDialog");
            tryCompare(dialog, "opened", true);
            compare(dialog.title, "Delete SSH connection?");
            compare(findChild(dialog.footer, "confirmDeleteButton").text, "Delete vps");
            mouseClick(findChild(dialog.footer, "cancelDeleteButton"));
            tryCompare(dialog, "visible", false);
            compare(editor.hostPendingDelete, "");
            compare(state.sshHosts, ["vps"]);
            compare(state.activePanel, "editHost");
        }

        function confirmDeleteIn(editor) {
            mouseClick(findChild(editor, "deleteButton"));
            const dialog = findChild(editor, "deleteDialog");
            tryCompare(dialog, "opened", true);
            mouseClick(findChild(dialog.footer, "confirmDeleteButton"));
        }

        function test_deleteConfirmedDeletesAndCloses() {
            state.selectedPage = "hosts";
            // An earlier failure must not colour the success that follows.
            state.showOutcome("Port must be a number.", false);
            const editor = openWindowWith("editHost", "vps");
            confirmDeleteIn(editor);
            tryCompare(state, "statusText", "Deleted vps.");
            compare(state.statusKind, "success");
            compare(state.sshHosts, []);
            compare(fixture.sshConfigText.indexOf("vps"), -1);
            compare(state.activePanel, "");
            const outcome = findChild(lastView, "hostsOutcome");
            verify(outcome.visible);
            compare(outcome.message, "Deleted vps.");
            verify(sameColour(outcome.tone, Theme.green));
        }

        function test_refusedDeleteKeepsEditorWithReason() {
            const editor = openWindowWith("editHost", "vps");
            // The entry went away behind the editor's back.
            fixture.writeHosts(["db"]);
            const config = fixture.sshConfigText;
            confirmDeleteIn(editor);
            tryCompare(state, "statusKind", "error");
            compare(state.activePanel, "editHost");
            const message = findChild(editor, "localMessage");
            verify(message.visible);
            compare(message.text, state.statusText);
            verify(message.text.indexOf("vps") >= 0);
            verify(sameColour(message.color, Theme.errorColor));
            compare(findChild(editor, "aliasField").text, "vps");
            compare(fixture.sshConfigText, config);
        }

        function test_includedHostsListedWithTheirFile() {
            fixture.writeHosts(["vps", "db"]);
            const file = fixture.writeIncludedHosts("work", ["web2", "build"]);
            const config = fixture.sshConfigText;
            const page = createTemporaryObject(hostsPage, root, { "appState": state });
            compare(findChild(page, "hostRows").count, 2);
            const rows = findChild(page, "includedHostRows");
            compare(rows.count, 2);
            // Sorted by name, each marked with the file it comes from.
            compare(rows.itemAt(0).alias, "build");
            compare(rows.itemAt(1).alias, "web2");
            for (let i = 0; i < rows.count; ++i) {
                const mark = findChild(rows.itemAt(i), "sourceFileText");
                verify(mark.visible);
                compare(mark.text, "From " + file);
                verify(findChild(rows.itemAt(i), "selectButton").Accessible.description.indexOf(file) >= 0);
                compare(findChild(rows.itemAt(i), "editButton").Accessible.name, "Show host " + rows.itemAt(i).alias);
            }
            verify(!findChild(findChild(page, "hostRows").itemAt(0), "sourceFileText").visible);
            compare(findChild(findChild(page, "hostRows").itemAt(0), "editButton").Accessible.name, "Edit host db");
            // Picked like any host.
            state.selectedPage = "hosts";
            mouseClick(findChild(rows.itemAt(1), "selectButton"));
            compare(state.settings.host, "web2");
            compare(state.selectedPage, "paste");
            compare(fixture.sshConfigText, config);
        }

        function test_onlyIncludedHostsIsNotEmpty() {
            fixture.writeHosts([]);
            fixture.writeIncludedHosts("work", ["web2"]);
            const page = createTemporaryObject(hostsPage, root, { "appState": state });
            compare(findChild(page, "hostRows").count, 0);
            compare(findChild(page, "includedHostRows").count, 1);
            const picker = openWindowWith("hostPicker");
            compare(choices(picker).length, 1);
            compare(findChild(lastView, "hostCardTitle").text, "Choose SSH host");
        }

        function test_pickerOffersIncludedHosts_data() {
            return [
                { "tag": "list", "own": 2, "grid": false },
                { "tag": "grid", "own": 6, "grid": true }
            ];
        }

        function test_pickerOffersIncludedHosts(data) {
            fixture.writeHosts(aliases(data.own));
            const file = fixture.writeIncludedHosts("work", ["zz-included"]);
            const picker = openWindowWith("hostPicker");
            compare(findChild(picker, "hostGrid").visible, data.grid);
            const offered = choices(picker);
            compare(offered.length, data.own + 1);
            // The config's own hosts first, then the included ones.
            const included = offered[data.own];
            compare(included.Accessible.name, "zz-included");
            compare(included.Accessible.description, "From " + file);
            const mark = findChild(included, "sourceFileText");
            verify(mark.visible);
            compare(mark.text, "From " + file);
            verify(!findChild(offered[0], "sourceFileText").visible);
            mouseClick(included);
            compare(state.settings.host, "zz-included");
            compare(state.activePanel, "");
        }

        function test_includedHostIsReadOnlyInEditor() {
            const file = fixture.writeIncludedHosts("work", ["web2"]);
            const config = fixture.sshConfigText;
            const page = createTemporaryObject(hostsPage, root, { "appState": state });
            mouseClick(findChild(findChild(page, "includedHostRows").itemAt(0), "editButton"));
            compare(state.activePanel, "editHost");
            compare(state.activePanelHost, "web2");
            const editor = openWindowWith("editHost", "web2");
            verify(editor.readOnly);
            compare(findChild(editor, "editorTitle").text, "SSH Connection");
            const notice = findChild(editor, "includedHostNotice");
            verify(notice.visible);
            verify(findChild(notice, "includedHostText").text.indexOf(file) >= 0);
            for (const name of ["aliasField", "hostNameField", "remoteDirField", "saveButton", "deleteButton"])
                verify(!findChild(editor, name).visible, name);
            const open = findChild(editor, "openIncludedFileButton");
            compare(open.Accessible.name, "Open " + file);
            tryVerify(() => open.activeFocus);
            mouseClick(open);
            compare(fixture.openedFiles, [file]);
            verify(!findChild(editor, "localMessage").visible);
            compare(state.activePanel, "editHost");
            fixture.fileOpenFails = true;
            mouseClick(open);
            const message = findChild(editor, "localMessage");
            verify(message.visible);
            compare(message.text, "Could not open " + file + ".");
            compare(state.statusText, message.text);
            compare(state.statusKind, "error");
            compare(fixture.sshConfigText, config);
        }

        function test_configHostKeepsTheForm() {
            fixture.writeIncludedHosts("work", ["web2"]);
            const editor = openWindowWith("editHost", "vps");
            verify(!editor.readOnly);
            verify(!findChild(editor, "includedHostNotice").visible);
            verify(findChild(editor, "aliasField").visible);
            compare(findChild(editor, "hostNameField").text, "vps.example.net");
        }

        function test_menuFieldReports_data() {
            return [
                { "tag": "choose host", "item": "chooseHostItem", "index": 0, "host": "" },
                { "tag": "a host", "item": "hostItem", "index": 3, "host": "db" }
            ];
        }

        function test_menuFieldReports(data) {
            const field = createTemporaryObject(menuField, root, { "selectedHost": "vps", "hosts": ["vps", "db"] });
            chosenSpy.clear();
            chosenSpy.target = field;
            mouseClick(field);
            const menu = findChild(field, "hostMenu");
            tryCompare(menu, "opened", true);
            const item = menu.itemAt(data.index);
            compare(item.objectName, data.item);
            compare(item.marked, data.host === "vps");
            mouseClick(item);
            compare(chosenSpy.count, 1);
            compare(chosenSpy.signalArguments[0][0], data.host);
        }

        function test_menuFieldMarksSelected() {
            const field = createTemporaryObject(menuField, root, { "selectedHost": "vps", "hosts": ["vps", "db"] });
            const menu = findChild(field, "hostMenu");
            compare(menu.count, 4);
            verify(menu.itemAt(2).marked);
            verify(!menu.itemAt(3).marked);
            verify(!menu.itemAt(0).marked);
        }
    }
}
