import QtQuick
import QtTest
import Ferrywick.Views
import Ferrywick.Test

// The Settings page.
Item {
    id: root
    width: 554
    height: 640

    Component {
        id: fixtureComponent
        ViewsFixture {}
    }
    Component {
        id: settingsPage
        SettingsPage {
            width: 554
            height: 640
            fieldColumnWidth: 240
        }
    }

    TestCase {
        name: "SettingsPage"
        when: windowShown

        property ViewsFixture fixture
        property AppState state
        property Item page

        function init() {
            fixture = createTemporaryObject(fixtureComponent, root);
            state = fixture.appState;
            fixture.writeHosts(["vps"]);
        }

        function open(version) {
            page = createTemporaryObject(settingsPage, root,
                                         { "appState": state, "updater": fixture.updater, "appVersion": version || "0.1.0" });
            return page;
        }

        // The connection card is below the defaults: scrolled into view, as a user would.
        function showConnection() {
            page.contentY = Math.max(0, page.contentHeight - page.height);
        }

        function test_cleanupPickerShowsStoredDays_data() {
            return [
                { "tag": "never", "days": 0, "index": 0 },
                { "tag": "30", "days": 30, "index": 3 },
                { "tag": "unknown 3", "days": 3, "index": -1 }
            ];
        }

        function test_cleanupPickerShowsStoredDays(data) {
            state.setSettingsField("cleanupDays", data.days);
            compare(findChild(open(), "cleanupPicker").currentIndex, data.index);
        }

        function test_cleanupChoiceStoresAndApplies_data() {
            return [
                { "tag": "never", "from": 3, "index": 0, "days": 0, "status": "Remote cleanup disabled." },
                { "tag": "14 days", "from": 0, "index": 2, "days": 14,
                  "status": "Remote cleanup enabled for files older than 14 days." }
            ];
        }

        function test_cleanupChoiceStoresAndApplies(data) {
            state.selectHost("vps");
            state.setSettingsField("cleanupDays", data.from);
            const picker = findChild(open(), "cleanupPicker");
            picker.activated(data.index);
            compare(state.settings.cleanupDays, data.days);
            compare(picker.currentIndex, data.index);
            // Applied with the new period on the server, reported as a success.
            tryCompare(state, "statusText", data.status);
            compare(state.statusKind, "success");
        }

        function test_cleanupFailureIsAnError() {
            state.selectHost("vps");
            fixture.sshReply = "refused";
            findChild(open(), "cleanupPicker").activated(1);
            tryCompare(state, "statusKind", "error");
            verify(state.statusText.indexOf("Remote cleanup") < 0);
        }

        function test_testButton_data() {
            return [
                { "tag": "no host", "host": "", "held": false, "enabled": false },
                { "tag": "blank host", "host": "  ", "held": false, "enabled": false },
                { "tag": "host", "host": "vps", "held": false, "enabled": true },
                { "tag": "test running", "host": "vps", "held": true, "enabled": false }
            ];
        }

        function test_testButton(data) {
            state.setSettingsField("host", data.host);
            const button = findChild(open(), "testButton");
            showConnection();
            if (data.held) {
                fixture.sshHeld = true;
                state.testConnection();
            }
            compare(button.enabled, data.enabled);
            const before = state.isTestingConnection;
            mouseClick(button);
            compare(state.isTestingConnection, data.enabled || before);
        }

        function test_testResultLine_data() {
            return [
                { "tag": "connection ok", "reply": "ok", "success": true },
                { "tag": "refused", "reply": "refused", "success": false }
            ];
        }

        function test_testResultLine(data) {
            state.selectHost("vps");
            open();
            showConnection();
            const line = findChild(page, "testResult");
            verify(!line.visible);
            fixture.sshReply = data.reply;
            mouseClick(findChild(page, "testButton"));
            verify(line.visible);
            tryCompare(state, "isTestingConnection", false);
            compare(line.message, state.testResult.message);
            compare(line.isSuccess, data.success);
            compare(findChild(line, "statusIcon").symbol,
                    data.success ? "checkmark.circle.fill" : "exclamationmark.triangle.fill");
        }

        function test_launchAtLoginFollowsRealState() {
            const toggle = findChild(open(), "launchAtLoginSwitch");
            fixture.loginItemFailure = "The autostart folder is read-only.";
            mouseClick(toggle);
            compare(toggle.checked, false);
            compare(state.launchAtLoginError, "The autostart folder is read-only.");
            fixture.loginItemFailure = "";
            mouseClick(toggle);
            compare(toggle.checked, true);
            compare(state.settings.launchAtLogin, true);
            // A later change from elsewhere still reaches the switch.
            state.setSettingsField("launchAtLogin", false);
            compare(toggle.checked, false);
        }

        function test_textFieldsWriteEveryKeystroke() {
            const field = findChild(open(), "remoteDirField");
            compare(field.text, "~/.ferrywick");
            field.forceActiveFocus();
            keyClick(Qt.Key_End);
            keyClick(Qt.Key_A);
            compare(state.settings.remoteDir, "~/.ferrywicka");
            keyClick(Qt.Key_B);
            compare(state.settings.remoteDir, "~/.ferrywickab");
            compare(field.text, "~/.ferrywickab");
        }

        function test_screenshotFolderSwitchAndField() {
            open();
            const toggle = findChild(page, "monitorScreenshotsSwitch");
            const field = findChild(page, "screenshotFolderField");
            compare(toggle.checked, false);
            compare(field.text, state.settings.screenshotFolder);
            verify(field.text !== "");
            mouseClick(toggle);
            compare(state.settings.monitorScreenshots, true);
            // Typed by hand: written on every keystroke, like the other fields.
            const before = field.text;
            field.forceActiveFocus();
            keyClick(Qt.Key_End);
            keyClick(Qt.Key_2);
            compare(state.settings.screenshotFolder, before + "2");
            // A change from elsewhere reaches both.
            state.setSettingsField("monitorScreenshots", false);
            compare(toggle.checked, false);
            state.setSettingsField("screenshotFolder", "/srv/shots");
            compare(field.text, "/srv/shots");
        }

        // The chooser opens at the folder, or above it while it does not exist, and what the
        // user picks there becomes the folder.
        function test_screenshotFolderChooser() {
            const existing = fixture.makeImageFile("image.png").replace(/\/image\.png$/, "");
            state.setSettingsField("screenshotFolder", existing + "/not/yet");
            open();
            mouseClick(findChild(page, "chooseScreenshotFolderButton"));
            const dialog = page.screenshotFolderDialog;
            tryCompare(dialog, "visible", true);
            compare(String(dialog.currentFolder), "file://" + existing);
            dialog.selectedFolder = "file://" + existing + "/Bildschirm%20fotos";
            dialog.accept();
            compare(state.settings.screenshotFolder, existing + "/Bildschirm fotos");
        }

        function test_versionRowAndUpdates() {
            open("");
            const button = findChild(page, "checkForUpdatesButton");
            verify(button.enabled);
            mouseClick(button);
            compare(fixture.updateChecks, 1);
            // Follows the updater while its check runs and after.
            compare(button.enabled, fixture.updater.canCheckForUpdates);
            tryCompare(button, "enabled", true);
        }

        function test_hostMenuSelectsHost() {
            open();
            const field = findChild(page, "hostMenuField");
            compare(field.selectedHost, "");
            field.hostChosen("vps");
            compare(state.settings.host, "vps");
            compare(field.selectedHost, "vps");
        }
    }
}
