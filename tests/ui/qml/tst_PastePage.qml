import QtQuick
import QtTest
import Ferrywick.Ui

// The Paste page: power button, status block, host card.
Item {
    id: root
    width: 554
    height: 640

    Component {
        id: mockState
        MockAppState {}
    }
    Component {
        id: pastePage
        PastePage {
            width: 554
            height: 640
        }
    }

    TestCase {
        name: "PastePage"
        when: windowShown

        property QtObject state
        property Item page

        function init() {
            state = mockState.createObject(root);
            page = createTemporaryObject(pastePage, root, { "appState": state });
        }

        function test_powerButtonNeedsHost_data() {
            return [
                { "tag": "no host", "host": "", "connecting": false, "enabled": false },
                { "tag": "blank host", "host": "  \n", "connecting": false, "enabled": false },
                { "tag": "host", "host": "vps", "connecting": false, "enabled": true },
                { "tag": "no host while connecting", "host": "", "connecting": true, "enabled": true }
            ];
        }

        function test_powerButtonNeedsHost(data) {
            state.withSetting("host", data.host);
            state.isConnecting = data.connecting;
            const button = findChild(page, "powerButton");
            compare(button.enabled, data.enabled);
            mouseClick(button);
            compare(state.callsNamed("setOn").length, data.enabled ? 1 : 0);
        }

        function test_powerButtonAction_data() {
            return [
                { "tag": "off", "on": false, "connecting": false, "expected": true },
                { "tag": "on", "on": true, "connecting": false, "expected": false },
                { "tag": "connecting", "on": false, "connecting": true, "expected": false },
                { "tag": "on and connecting", "on": true, "connecting": true, "expected": false }
            ];
        }

        function test_powerButtonAction(data) {
            state.withSetting("host", "vps");
            state.isOn = data.on;
            state.isConnecting = data.connecting;
            mouseClick(findChild(page, "powerButton"));
            compare(state.callsNamed("setOn")[0].args, [data.expected]);
        }

        function test_powerHoverNeedsHost() {
            const button = findChild(page, "powerButton");
            state.isConnecting = true;
            mouseMove(button, button.width / 2, button.height / 2);
            tryCompare(button, "hovered", true);
            compare(button.isPowerHovered, false);
            state.withSetting("host", "vps");
            compare(button.isPowerHovered, true);
        }

        function test_statusBlock_data() {
            return [
                { "tag": "off", "on": false, "connecting": false, "title": "Paste mode is off",
                  "subtitle": "Choose an SSH host, then tap the power button." },
                { "tag": "on", "on": true, "connecting": false, "title": "Paste mode is on",
                  "subtitle": "Copy a screenshot, then press Ctrl + Shift + V in your remote agent." },
                { "tag": "connecting", "on": true, "connecting": true, "title": "Connecting...",
                  "subtitle": "Checking SSH and preparing screenshot watching." }
            ];
        }

        function test_statusBlock(data) {
            state.isOn = data.on;
            state.isConnecting = data.connecting;
            compare(findChild(page, "statusTitle").text, data.title);
            compare(findChild(page, "statusSubtitle").text, data.subtitle);
        }

        function test_errorLineOnlyForErrorKind_data() {
            return [
                { "tag": "ready", "kind": "ready", "text": "Ready.", "shown": false },
                { "tag": "working", "kind": "working", "text": "Uploading a.png...", "shown": false },
                { "tag": "success", "kind": "success", "text": "Connection OK.", "shown": false },
                { "tag": "error", "kind": "error", "text": "Permission denied.", "shown": true }
            ];
        }

        function test_errorLineOnlyForErrorKind(data) {
            state.statusText = data.text;
            state.statusKind = data.kind;
            const line = findChild(page, "statusError");
            compare(line.visible, data.shown);
            compare(line.message, data.text);
        }

        function test_hostCard_data() {
            return [
                { "tag": "selected", "host": " vps ", "hosts": ["vps"], "dirs": {}, "title": "vps", "subtitle": "~/.ferrywick" },
                { "tag": "own folder", "host": "vps", "hosts": ["vps"], "dirs": { "vps": "/srv/shots" }, "title": "vps",
                  "subtitle": "/srv/shots" },
                { "tag": "aliases, none chosen", "host": "", "hosts": ["vps"], "dirs": {}, "title": "Choose SSH host",
                  "subtitle": "Use an existing ~/.ssh/config alias" },
                { "tag": "no aliases", "host": "", "hosts": [], "dirs": {}, "title": "Add a host",
                  "subtitle": "Create your first SSH connection" }
            ];
        }

        function test_hostCard(data) {
            state.sshHosts = data.hosts;
            state.withSetting("remoteDirsByHost", data.dirs);
            state.withSetting("host", data.host);
            compare(findChild(page, "hostCardTitle").text, data.title);
            compare(findChild(page, "hostCardSubtitle").text, data.subtitle);
            mouseClick(findChild(page, "hostCard"));
            compare(state.activePanel, "hostPicker");
        }

        function test_readinessBadge_data() {
            return [
                { "tag": "no entry", "readiness": {}, "visible": false },
                { "tag": "unknown", "readiness": { "vps": { "kind": "unknown", "message": "" } }, "visible": false },
                { "tag": "checking", "readiness": { "vps": { "kind": "checking", "message": "" } }, "visible": true },
                { "tag": "ready", "readiness": { "vps": { "kind": "ready", "message": "" } }, "visible": true },
                { "tag": "other host", "readiness": { "db": { "kind": "ready", "message": "" } }, "visible": false }
            ];
        }

        function test_readinessBadge(data) {
            state.withSetting("host", "vps");
            state.readinessByHost = data.readiness;
            compare(findChild(page, "readinessBadge").visible, data.visible);
        }
    }
}
