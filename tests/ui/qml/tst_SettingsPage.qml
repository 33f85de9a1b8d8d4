import QtQuick
import QtTest
import Ferrywick.Ui

// The Settings and Feedback pages.
Item {
    id: root
    width: 554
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

        property QtObject state
        property QtObject updater
        property Item page

        function init() {
            state = mockState.createObject(root);
            updater = mockUpdater.createObject(root);
        }

        function open(version) {
            page = createTemporaryObject(settingsPage, root,
                                         { "appState": state, "updater": updater, "appVersion": version || "0.1.0" });
            return page;
        }

        function test_cleanupPickerShowsStoredDays_data() {
            return [
                { "tag": "never", "days": 0, "index": 0 },
                { "tag": "30", "days": 30, "index": 3 },
                { "tag": "unknown 3", "days": 3, "index": -1 }
            ];
        }

        function test_cleanupPickerShowsStoredDays(data) {
            state.withSetting("cleanupDays", data.days);
            compare(findChild(open(), "cleanupPicker").currentIndex, data.index);
        }

        function test_cleanupChoiceStoresAndApplies_data() {
            return [
                { "tag": "never", "from": 3, "index": 0, "days": 0 },
                { "tag": "14 days", "from": 0, "index": 2, "days": 14 }
            ];
        }

        function test_cleanupChoiceStoresAndApplies(data) {
            state.withSetting("cleanupDays", data.from);
            const picker = findChild(open(), "cleanupPicker");
            picker.activated(data.index);
            compare(state.callsNamed("setSettingsField")[0].args, ["cleanupDays", data.days]);
            // Applied after the new period was stored.
            compare(state.callsNamed("applyCleanupPolicy")[0].args, [data.days]);
            compare(picker.currentIndex, data.index);
        }

        function test_testButton_data() {
            return [
                { "tag": "no host", "host": "", "testing": false, "enabled": false },
                { "tag": "blank host", "host": "  ", "testing": false, "enabled": false },
                { "tag": "host", "host": "vps", "testing": false, "enabled": true },
                { "tag": "test running", "host": "vps", "testing": true, "enabled": false }
            ];
        }

        function test_testButton(data) {
            state.withSetting("host", data.host);
            state.isTestingConnection = data.testing;
            const button = findChild(open(), "testButton");
            compare(button.enabled, data.enabled);
            mouseClick(button);
            compare(state.callsNamed("testConnection").length, data.enabled ? 1 : 0);
        }

        function test_testResultLine() {
            open();
            const line = findChild(page, "testResult");
            verify(!line.visible);
            state.testResult = "Connection OK.";
            verify(line.visible);
            verify(line.isSuccess);
        }

        function test_launchAtLoginFollowsRealState() {
            const toggle = findChild(open(), "launchAtLoginSwitch");
            state.loginItemRegistered = false;
            mouseClick(toggle);
            compare(state.callsNamed("setLaunchAtLogin")[0].args, [true]);
            compare(toggle.checked, false);
            state.loginItemRegistered = true;
            mouseClick(toggle);
            compare(toggle.checked, true);
            // A later change from elsewhere still reaches the switch.
            state.withSetting("launchAtLogin", false);
            compare(toggle.checked, false);
        }

        function test_textFieldsWriteEveryKeystroke() {
            const field = findChild(open(), "remoteDirField");
            compare(field.text, "~/.ferrywick");
            field.forceActiveFocus();
            keyClick(Qt.Key_End);
            keyClick(Qt.Key_A);
            keyClick(Qt.Key_B);
            compare(state.callsNamed("setSettingsField").map(call => call.args),
                    [["remoteDir", "~/.ferrywicka"], ["remoteDir", "~/.ferrywickab"]]);
            compare(field.text, "~/.ferrywickab");
        }

        function test_versionRowAndUpdates() {
            open("");
            verify(findChild(page, "checkForUpdatesButton").enabled);
            updater.canCheckForUpdates = false;
            verify(!findChild(page, "checkForUpdatesButton").enabled);
        }

        function test_hostMenuSelectsHost() {
            state.sshHosts = ["vps"];
            open();
            const field = findChild(page, "hostMenuField");
            compare(field.selectedHost, "");
            field.hostChosen("vps");
            compare(state.callsNamed("selectHost")[0].args, ["vps"]);
            compare(field.selectedHost, "vps");
        }
    }
}
