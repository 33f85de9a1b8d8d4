import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ferrywick.Views
import "Format.js" as Format

// Defaults for uploads, the screenshot folder, remote cleanup, launch at login,
// version and the connection test. Every change is written to the state at once.
Flickable {
    id: page

    required property AppState appState
    required property Updater updater
    property string appVersion
    property real fieldColumnWidth: 240

    readonly property var cleanupChoices: [
        { "text": "Never", "days": 0 },
        { "text": "7 days", "days": 7 },
        { "text": "14 days", "days": 14 },
        { "text": "30 days", "days": 30 },
        { "text": "60 days", "days": 60 },
        { "text": "90 days", "days": 90 }
    ]
    readonly property string chosenHost: Format.trimmed(appState.settings.host)
    // The chooser, once it has been opened.
    readonly property var screenshotFolderDialog: folderChooser.item

    function cleanupIndex() {
        const days = appState.settings.cleanupDays;
        return cleanupChoices.findIndex(choice => choice.days === days);
    }

    function chooseCleanup(index) {
        appState.setSettingsField("cleanupDays", cleanupChoices[index].days);
        appState.applyCleanupPolicy();
    }

    contentHeight: column.implicitHeight + 56
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    component Divider: Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Theme.white(0.10)
    }

    ColumnLayout {
        id: column
        x: 30
        y: 30
        width: page.width - 60
        spacing: 18

        PageHeader {
            Layout.fillWidth: true
            title: "Settings"
            subtitle: "Defaults for screenshots and SSH uploads."
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: rows.implicitHeight
            radius: 14
            color: Theme.white(0.08)

            ColumnLayout {
                id: rows
                width: parent.width
                spacing: 0

                SettingRow {
                    Layout.fillWidth: true
                    Layout.margins: 14
                    title: "Default remote folder"
                    fieldColumnWidth: page.fieldColumnWidth
                    DarkTextField {
                        objectName: "remoteDirField"
                        Accessible.name: "Default remote folder"
                        width: parent.width
                        placeholderText: "~/.ferrywick"
                        text: page.appState.settings.remoteDir || ""
                        onTextEdited: page.appState.setSettingsField("remoteDir", text)
                    }
                }
                Divider {}
                SettingRow {
                    Layout.fillWidth: true
                    Layout.margins: 14
                    title: "Filename"
                    fieldColumnWidth: page.fieldColumnWidth
                    DarkTextField {
                        objectName: "filenameField"
                        Accessible.name: "Filename"
                        width: parent.width
                        placeholderText: "screenshot-{yyyyMMdd-HHmmss}.png"
                        text: page.appState.settings.filenamePattern || ""
                        onTextEdited: page.appState.setSettingsField("filenamePattern", text)
                    }
                }
                Divider {}
                SettingRow {
                    Layout.fillWidth: true
                    Layout.margins: 14
                    title: "Also upload screenshots saved to a folder"
                    fieldColumnWidth: page.fieldColumnWidth
                    GreenSwitch {
                        objectName: "monitorScreenshotsSwitch"
                        Accessible.name: "Also upload screenshots saved to a folder"
                        anchors.right: parent.right
                        checked: page.appState.settings.monitorScreenshots === true
                        onToggled: {
                            page.appState.setSettingsField("monitorScreenshots", checked);
                            checked = Qt.binding(() => page.appState.settings.monitorScreenshots === true);
                        }
                    }
                }
                Divider {}
                SettingRow {
                    Layout.fillWidth: true
                    Layout.margins: 14
                    title: "Screenshot folder"
                    fieldColumnWidth: page.fieldColumnWidth
                    RowLayout {
                        width: parent.width
                        spacing: 8
                        DarkTextField {
                            objectName: "screenshotFolderField"
                            Accessible.name: "Screenshot folder"
                            Layout.fillWidth: true
                            placeholderText: "~/Pictures/Screenshots"
                            text: page.appState.settings.screenshotFolder || ""
                            onTextEdited: page.appState.setSettingsField("screenshotFolder", text)
                        }
                        BorderedButton {
                            objectName: "chooseScreenshotFolderButton"
                            Accessible.name: "Choose screenshot folder"
                            systemImage: "folder"
                            minimumWidth: 40
                            minimumHeight: 40
                            onClicked: {
                                folderChooser.active = true;
                                const dialog = page.screenshotFolderDialog;
                                dialog.currentFolder = page.appState.folderToBrowse(page.appState.settings.screenshotFolder);
                                dialog.open();
                            }
                        }
                    }
                }
                Divider {}
                SettingRow {
                    Layout.fillWidth: true
                    Layout.margins: 14
                    title: "Delete remote images automatically after"
                    fieldColumnWidth: page.fieldColumnWidth
                    ThemedComboBox {
                        id: cleanupPicker
                        objectName: "cleanupPicker"
                        Accessible.name: "Delete remote images automatically after"
                        anchors.right: parent.right
                        width: 140
                        model: page.cleanupChoices
                        textRole: "text"
                        currentIndex: page.cleanupIndex()
                        onActivated: index => {
                            page.chooseCleanup(index);
                            // The state decides what is stored; show that, not the click.
                            currentIndex = Qt.binding(() => page.cleanupIndex());
                        }
                    }
                }
                Divider {}
                SettingRow {
                    Layout.fillWidth: true
                    Layout.margins: 14
                    title: "Launch at login"
                    fieldColumnWidth: page.fieldColumnWidth
                    GreenSwitch {
                        objectName: "launchAtLoginSwitch"
                        Accessible.name: "Launch at login"
                        anchors.right: parent.right
                        checked: page.appState.settings.launchAtLogin === true
                        onToggled: {
                            page.appState.setLaunchAtLogin(checked);
                            // After a failure the state keeps the system's real registration; follow it.
                            checked = Qt.binding(() => page.appState.settings.launchAtLogin === true);
                        }
                    }
                }
                Divider {}
                SettingRow {
                    Layout.fillWidth: true
                    Layout.margins: 14
                    title: "Show a notification after each upload"
                    fieldColumnWidth: page.fieldColumnWidth
                    GreenSwitch {
                        objectName: "showNotificationsSwitch"
                        Accessible.name: "Show a notification after each upload"
                        anchors.right: parent.right
                        checked: page.appState.settings.showNotifications === true
                        onToggled: {
                            page.appState.setSettingsField("showNotifications", checked);
                            checked = Qt.binding(() => page.appState.settings.showNotifications === true);
                        }
                    }
                }
                Divider {}
                SettingRow {
                    Layout.fillWidth: true
                    Layout.margins: 14
                    title: "Version " + (page.appVersion !== "" ? page.appVersion : "\u2014")
                    fieldColumnWidth: page.fieldColumnWidth
                    BorderedButton {
                        objectName: "checkForUpdatesButton"
                        Accessible.description: "Version " + (page.appVersion !== "" ? page.appVersion : "\u2014")
                        anchors.right: parent.right
                        text: "Check for Updates"
                        minimumHeight: 32
                        enabled: page.updater.canCheckForUpdates
                        onClicked: page.updater.checkForUpdates()
                    }
                }
            }
        }

        Text {
            Layout.fillWidth: true
            text: "Cleanup is opt-in. When enabled, Ferrywick installs a marked cleanup script inside the selected remote folder and only deletes image files directly in that folder."
            font.pointSize: Theme.captionSize
            color: Theme.white(Theme.pageTextOpacity)
            wrapMode: Text.WordWrap
        }

        SectionTitle { title: "Connection" }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: connection.implicitHeight + 32
            radius: 14
            color: Theme.white(0.08)

            ColumnLayout {
                id: connection
                anchors.fill: parent
                anchors.margins: 16
                spacing: 14

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    Text {
                        Layout.fillWidth: true
                        text: "Current SSH target"
                        font.pointSize: Theme.headlineSize
                        font.weight: Font.DemiBold
                        color: "white"
                    }
                    HostMenuField {
                        objectName: "hostMenuField"
                        selectedHost: page.chosenHost
                        hosts: page.appState.sshHosts
                        onHostChosen: host => page.appState.selectHost(host)
                    }
                    BorderedButton {
                        objectName: "testButton"
                        Accessible.description: "Test the connection to the current SSH target"
                        text: "Test"
                        minimumWidth: 72
                        minimumHeight: 34
                        enabled: page.chosenHost !== "" && !page.appState.isTestingConnection
                        onClicked: page.appState.testConnection()
                    }
                }
                StatusMessageView {
                    objectName: "testResult"
                    Layout.fillWidth: true
                    visible: page.appState.testResult.message !== ""
                    message: page.appState.testResult.message
                    isSuccess: page.appState.testResult.ok
                }
            }
        }
    }

    Loader {
        id: folderChooser
        active: false
        source: "ScreenshotFolderDialog.qml"
        onLoaded: page.screenshotFolderDialog.appState = page.appState
    }
}
