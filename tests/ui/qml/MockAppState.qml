import QtQuick

// Stands in for AppState: the same properties, and every call recorded in
// `calls` as {name, args}. Calls that the views depend on change the state the
// way the real one does.
QtObject {
    id: state

    property bool isOn: false
    property string statusText: "Ready."
    property string statusKind: "ready"
    property var lastUpload: null
    property var recentUploads: []
    property var settings: ({
        "host": "",
        "username": "",
        "port": undefined,
        "remoteDir": "~/.ferrywick",
        "screenshotFolder": "",
        "filenamePattern": "screenshot-{yyyyMMdd-HHmmss}.png",
        "monitorClipboard": true,
        "monitorScreenshots": false,
        "showNotifications": false,
        "autoCopyPath": true,
        "remoteDirsByHost": {},
        "cleanupDays": 0,
        "launchAtLogin": false
    })
    property string testResult: ""
    property bool isTestingConnection: false
    property var sshHosts: []
    property string activePanel: ""
    property string activePanelHost: ""
    property string selectedPage: "paste"
    property var readinessByHost: ({})
    property bool showFirstSuccess: false
    property int transferPulseID: 0
    property bool menuBarPulsing: false
    property string launchAtLoginError: ""
    property bool isConnecting: false
    readonly property string connectionPhase: isConnecting ? "connecting" : (isOn ? "on" : "off")

    // What the next save returns; a message starting "Added" or "Saved" also writes the host.
    property string saveResult: "Added my-vps."
    property string deleteResult: "Deleted my-vps."
    // What setLaunchAtLogin leaves in the settings, as the system reports it.
    property bool loginItemRegistered: false

    property var calls: []

    function record(name, args) {
        calls = calls.concat([{ "name": name, "args": args }]);
    }

    function callsNamed(name) {
        return calls.filter(call => call.name === name);
    }

    function withSetting(field, value) {
        const copy = Object.assign({}, settings);
        copy[field] = value;
        settings = copy;
    }

    function setOn(on) { record("setOn", [on]); }
    function selectHost(host) {
        record("selectHost", [host]);
        withSetting("host", host);
    }
    function testConnection() { record("testConnection", []); }
    function copyLastRemotePath() { record("copyLastRemotePath", []); }
    function copyRemotePath(path) { record("copyRemotePath", [path]); }
    function uploadDroppedFiles(paths) { record("uploadDroppedFiles", [paths]); }
    function remoteDirFor(host) {
        const own = ((settings.remoteDirsByHost || {})[String(host).trim()] || "").trim();
        if (own !== "")
            return own;
        const general = String(settings.remoteDir || "").trim();
        return general !== "" ? general : "~/.ferrywick";
    }
    function openSSHConfig() { record("openSSHConfig", []); }
    function applyCleanupPolicy() { record("applyCleanupPolicy", [settings.cleanupDays]); }
    function setLaunchAtLogin(enabled) {
        record("setLaunchAtLogin", [enabled]);
        withSetting("launchAtLogin", loginItemRegistered);
    }
    function reloadHosts() { record("reloadHosts", []); }
    function connectionDetailsMap(alias) {
        record("connectionDetailsMap", [alias]);
        return { "alias": alias, "hostName": alias + ".example.net", "user": "dev", "port": "2222", "remoteDir": "~/shots" };
    }
    function saveSSHConnectionFromView(originalHost, alias, hostName, user, port, remoteDir) {
        record("saveSSHConnectionFromView", [originalHost, alias, hostName, user, port, remoteDir]);
        if (saveResult.startsWith("Added") || saveResult.startsWith("Saved")) {
            if (!sshHosts.includes(alias))
                sshHosts = sshHosts.concat([alias]);
            withSetting("host", alias);
        }
        return saveResult;
    }
    function deleteSSHConnectionFromView(host) {
        record("deleteSSHConnectionFromView", [host]);
        return deleteResult;
    }
    function setSettingsField(field, value) {
        record("setSettingsField", [field, value]);
        withSetting(field, value);
    }
    function openPanel(panel, host) {
        record("openPanel", [panel, host]);
        activePanelHost = panel === "editHost" ? host : "";
        activePanel = panel;
    }
    function closePanel() {
        record("closePanel", []);
        activePanel = "";
        activePanelHost = "";
    }
}
