import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Ferrywick.Ui
import "Format.js" as Format

// Adds or edits one Host entry of ~/.ssh/config. The input stays until a save
// succeeds; every outcome also goes to the status line.
Item {
    id: editor

    required property AppState appState
    required property string phase
    property string mode: "add" // or "edit"
    property string editedAlias

    property string localMessage
    property bool messageIsSuccess: false
    property string hostPendingDelete

    signal closeRequested
    signal messagePosted(string message)

    readonly property bool isEdit: mode === "edit"
    readonly property bool canSave: Format.trimmed(aliasField.text) !== "" && Format.trimmed(hostNameField.text) !== ""

    function load() {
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

    function save() {
        const result = appState.saveSSHConnectionFromView(isEdit ? editedAlias : "", aliasField.text, hostNameField.text,
                                                          userField.text, portField.text, remoteDirField.text);
        localMessage = result.message;
        messageIsSuccess = result.ok;
        messagePosted(result.message);
        if (result.ok)
            closeRequested();
    }

    function confirmDelete() {
        const alias = hostPendingDelete;
        hostPendingDelete = "";
        messagePosted(appState.deleteSSHConnectionFromView(alias).message);
        closeRequested();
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
                    text: editor.isEdit ? "Edit SSH Connection" : "Add SSH Connection"
                    font.pixelSize: Theme.title2Size
                    font.weight: Font.DemiBold
                    color: "white"
                }
                Text {
                    text: "SSH config entry and upload folder"
                    font.pixelSize: Theme.bodySize
                    color: Theme.white(0.60)
                }
            }
            Item { Layout.fillWidth: true }
            CloseButton {
                objectName: "closeButton"
                onClicked: editor.closeRequested()
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 10
            DarkTextField {
                id: aliasField
                objectName: "aliasField"
                Layout.fillWidth: true
                placeholderText: "Name, e.g. my-vps"
            }
            DarkTextField {
                id: hostNameField
                objectName: "hostNameField"
                Layout.fillWidth: true
                placeholderText: "Server host or IP"
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                DarkTextField {
                    id: userField
                    objectName: "userField"
                    Layout.fillWidth: true
                    placeholderText: "User (optional)"
                }
                DarkTextField {
                    id: portField
                    objectName: "portField"
                    Layout.preferredWidth: 94
                    placeholderText: "Port"
                }
            }
            DarkTextField {
                id: remoteDirField
                objectName: "remoteDirField"
                Layout.fillWidth: true
                placeholderText: editor.appState.settings.remoteDir || ""
            }
        }

        Text {
            Layout.fillWidth: true
            text: "Remote folder is per host. Leave it as the default unless this VPS needs a different path."
            font.pixelSize: Theme.calloutSize
            color: Theme.white(0.60)
            wrapMode: Text.WordWrap
        }

        Text {
            objectName: "localMessage"
            Layout.fillWidth: true
            visible: editor.localMessage !== ""
            text: editor.localMessage
            font.pixelSize: Theme.calloutSize
            color: editor.messageIsSuccess ? Theme.green : Theme.red
            wrapMode: Text.WordWrap
        }

        RowLayout {
            Layout.fillWidth: true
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
                enabled: editor.canSave
                onClicked: editor.save()
            }
        }
    }

    Dialog {
        id: deleteDialog
        objectName: "deleteDialog"
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: "Delete SSH connection?"
        onClosed: editor.hostPendingDelete = ""

        footer: DialogButtonBox {
            Button {
                objectName: "confirmDeleteButton"
                text: "Delete " + editor.hostPendingDelete
                palette.buttonText: Theme.red
                onClicked: editor.confirmDelete()
            }
            Button {
                objectName: "cancelDeleteButton"
                text: "Cancel"
                onClicked: deleteDialog.close()
            }
        }
    }
}
