import QtQuick
import QtQuick.Layouts
import Ferrywick.Views

// Stands in the editor for the form when the host comes from a file that ~/.ssh/config
// includes: that file may belong to another tool, so it is only named and offered for opening.
ColumnLayout {
    id: notice

    required property string alias
    // The included file, for the user to read.
    required property string file

    signal openRequested

    function focusFirst() {
        openButton.forceActiveFocus(Qt.TabFocusReason);
    }

    spacing: 14

    Text {
        objectName: "includedHostText"
        Layout.fillWidth: true
        text: "\u201c" + notice.alias + "\u201d comes from " + notice.file
            + ", a file your SSH config includes. Ferrywick does not change that file; edit the host there."
        font.pointSize: Theme.bodySize
        color: "white"
        wrapMode: Text.WordWrap
    }

    BorderedButton {
        id: openButton
        objectName: "openIncludedFileButton"
        text: "Open File"
        systemImage: "doc"
        Accessible.name: "Open " + notice.file
        minimumWidth: 110
        minimumHeight: 34
        onClicked: notice.openRequested()
    }
}
