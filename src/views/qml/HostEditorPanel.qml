import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Ferrywick.Views
import "Format.js" as Format

// Adds or edits one Host entry of ~/.ssh/config. The input stays until a save or a
// delete succeeds; a failure stays in view here, and every outcome also goes to
// the status line. A host of an included file is shown read-only.
Item {
    id: editor

    required property AppState appState
    required property string phase
    property string mode: "add" // or "edit"
    property string editedAlias

    property string localMessage
    property bool messageIsSuccess: false
    property string hostPendingDelete
    // While OpenSSH checks a save or delete; the buttons wait for its outcome.
    property bool busy: false

    signal closeRequested
    signal outcomePosted(string message, bool ok)

    readonly property bool isEdit: mode === "edit"
    // Set when the edited host comes from a file the config includes; read again on a reload.
    readonly property string includedFile: isEdit && appState.includedHosts ? appState.includedHostFile(editedAlias) : ""
    readonly property bool readOnly: includedFile !== ""
    readonly property bool canSave: Format.trimmed(aliasField.text) !== "" && Format.trimmed(hostNameField.text) !== ""

    function focusFirst() {
        if (readOnly)
            includedNotice.focusFirst();
        else
            aliasField.forceActiveFocus(Qt.TabFocusReason);
    }

    function saveIfAllowed() {
        if (canSave)
            save();
    }

    function load() {
        if (readOnly)
            return;
        if (isEdit) {
            const details = appState.connectionDetailsMap(editedAlias);
            aliasField.text = details.alias || "";
            hostNameField.text = details.hostName || "";
            userField.text = details.user || "";
            portField.text = details.port === undefined || details.port === null ? "" : String(details.port);
            remoteDirField.text = details.remoteDir || "";
        } else {
            aliasField.text = "";
            hostNameField.text = "";
            userField.text = "";
            portField.text = "";
            remoteDirField.text = appState.settings.remoteDir || "";
        }
    }

    function show(result) {
        localMessage = result.message;
        messageIsSuccess = result.ok;
        outcomePosted(result.message, result.ok);
        if (result.ok)
            closeRequested();
    }

    // Only a failure is posted: opening the file leaves the status line as it was.
    function openIncludedFile() {
        const result = appState.openIncludedHostFile(editedAlias);
        localMessage = result.ok ? "" : result.message;
        messageIsSuccess = result.ok;
        if (!result.ok)
            outcomePosted(result.message, false);
    }

    function save() {
        if (busy)
            return;
        busy = true;
        appState.saveSSHConnectionFromView(isEdit ? editedAlias : "", aliasField.text, hostNameField.text,
                                           userField.text, portField.text, remoteDirField.text);
    }

    // A refused delete leaves the editor open with the reason, like a refused save.
    function confirmDelete() {
        const alias = hostPendingDelete;
        hostPendingDelete = "";
        if (busy)
            return;
        busy = true;
        appState.deleteSSHConnectionFromView(alias);
    }

    Connections {
        target: editor.appState
        function onSshConfigEditEnded(outcome: outcome) {
            if (!editor.busy)
                return;
            editor.busy = false;
            editor.show(outcome);
        }
    }

    Component.onCompleted: load()
    onHostPendingDeleteChanged: {
        if (hostPendingDelete !== "")
            deleteDialog.open();
        else
            deleteDialog.close();
    }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 22
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            ColumnLayout {
                spacing: 4
                Text {
                    objectName: "editorTitle"
                    text: editor.readOnly ? "SSH Connection" : (editor.isEdit ? "Edit SSH Connection" : "Add SSH Connection")
                    textFormat: Text.PlainText
                    font.pointSize: Theme.title2Size
                    font.weight: Font.DemiBold
                    color: "white"
                }
                Text {
                    text: editor.readOnly ? "From an included file" : "SSH config entry and upload folder"
                    font.pointSize: Theme.bodySize
                    color: Theme.white(Theme.panelTextOpacity)
                }
            }
            Item { Layout.fillWidth: true }
            CloseButton {
                objectName: "closeButton"
                onClicked: editor.closeRequested()
            }
        }

        IncludedHostNotice {
            id: includedNotice
            objectName: "includedHostNotice"
            Layout.fillWidth: true
            visible: editor.readOnly
            alias: editor.editedAlias
            file: editor.includedFile
            onOpenRequested: editor.openIncludedFile()
        }

        ColumnLayout {
            Layout.fillWidth: true
            visible: !editor.readOnly
            spacing: 10
            DarkTextField {
                id: aliasField
                onAccepted: editor.saveIfAllowed()
                objectName: "aliasField"
                Layout.fillWidth: true
                placeholderText: "Name, e.g. my-vps"
            }
            DarkTextField {
                id: hostNameField
                onAccepted: editor.saveIfAllowed()
                objectName: "hostNameField"
                Layout.fillWidth: true
                placeholderText: "Server host or IP"
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                DarkTextField {
                    id: userField
                onAccepted: editor.saveIfAllowed()
                    objectName: "userField"
                    Layout.fillWidth: true
                    placeholderText: "User (optional)"
                }
                DarkTextField {
                    id: portField
                onAccepted: editor.saveIfAllowed()
                    objectName: "portField"
                    Layout.preferredWidth: 94
                    placeholderText: "Port"
                }
            }
            DarkTextField {
                id: remoteDirField
                onAccepted: editor.saveIfAllowed()
                objectName: "remoteDirField"
                Layout.fillWidth: true
                placeholderText: editor.appState.settings.remoteDir || ""
                Accessible.name: "Remote folder"
            }
        }

        Text {
            Layout.fillWidth: true
            visible: !editor.readOnly
            text: "Remote folder is per host. Leave it as the default unless this VPS needs a different path."
            font.pointSize: Theme.calloutSize
            color: Theme.white(Theme.panelTextOpacity)
            wrapMode: Text.WordWrap
        }

        Text {
            objectName: "localMessage"
            Layout.fillWidth: true
            visible: editor.localMessage !== ""
            text: editor.localMessage
            textFormat: Text.PlainText
            font.pointSize: Theme.calloutSize
            color: editor.messageIsSuccess ? Theme.green : Theme.errorColor
            wrapMode: Text.WordWrap
        }

        RowLayout {
            Layout.fillWidth: true
            visible: !editor.readOnly
            BorderedButton {
                objectName: "deleteButton"
                visible: editor.isEdit
                text: "Delete"
                systemImage: "trash"
                tint: Theme.red
                tintOpacity: 0.2
                labelColor: Theme.withAlpha(Theme.red, 0.85)
                minimumWidth: 86
                minimumHeight: 34
                enabled: !editor.busy
                onClicked: editor.hostPendingDelete = editor.editedAlias
            }
            Item { Layout.fillWidth: true }
            PrimaryButton {
                objectName: "saveButton"
                phase: editor.phase
                text: editor.isEdit ? "Save" : "Add"
                systemImage: "checkmark"
                minimumWidth: 90
                minimumHeight: 34
                enabled: editor.canSave && !editor.busy
                onClicked: editor.save()
            }
        }
    }

    // The confirmation in the window's own look; Escape or Cancel leaves everything as it was.
    Dialog {
        id: deleteDialog
        objectName: "deleteDialog"
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(380, parent ? parent.width - 48 : 380)
        modal: true
        focus: true
        padding: 22
        topPadding: 4
        title: "Delete SSH connection?"
        onOpened: cancelDeleteButton.forceActiveFocus(Qt.TabFocusReason)
        onClosed: editor.hostPendingDelete = ""

        T.Overlay.modal: Rectangle {
            color: Qt.rgba(0, 0, 0, 0.5)
        }
        background: PanelBackground {
            phase: editor.phase
            cornerRadius: 14
            Rectangle {
                anchors.fill: parent
                radius: 14
                color: "transparent"
                border.width: 1
                border.color: Theme.white(0.14)
            }
        }
        header: Text {
            objectName: "deleteDialogTitle"
            leftPadding: 22
            rightPadding: 22
            topPadding: 20
            text: deleteDialog.title
            font.pointSize: Theme.title3Size
            font.weight: Font.DemiBold
            color: "white"
            wrapMode: Text.Wrap
        }
        contentItem: Item {}
        footer: RowLayout {
            spacing: 10
            Item { Layout.fillWidth: true }
            BorderedButton {
                id: cancelDeleteButton
                objectName: "cancelDeleteButton"
                Layout.bottomMargin: 20
                text: "Cancel"
                minimumWidth: 86
                minimumHeight: 34
                onClicked: deleteDialog.close()
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
            }
            BorderedButton {
                objectName: "confirmDeleteButton"
                Layout.rightMargin: 22
                Layout.bottomMargin: 20
                Layout.maximumWidth: deleteDialog.width - 160
                text: "Delete " + editor.hostPendingDelete
                tint: Theme.red
                tintOpacity: 0.2
                labelColor: Theme.errorColor
                minimumHeight: 34
                onClicked: editor.confirmDelete()
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
            }
        }
    }
}
