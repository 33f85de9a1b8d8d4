import QtQuick
import QtQuick.Dialogs
import Ferrywick.Views
import "Format.js" as Format

// The Settings page's chooser of the screenshot folder. It is a file of its own so that the
// dialogs module is loaded when the chooser is first opened, not with the window.
FolderDialog {
    id: dialog

    property AppState appState

    title: "Choose Screenshot Folder"
    acceptLabel: "Choose"
    onAccepted: {
        const folder = Format.localPath(selectedFolder);
        if (folder !== "" && dialog.appState)
            dialog.appState.setSettingsField("screenshotFolder", folder);
    }
}
