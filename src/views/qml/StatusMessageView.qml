import QtQuick
import QtQuick.Layouts
import Ferrywick.Views

// One outcome line: green with a check for a success, the error look for
// everything else; a web address in it becomes a link line below.
RowLayout {
    id: view

    property string message
    property bool isSuccess: false
    readonly property string link: TextRules.firstURL(message)
    readonly property color tone: isSuccess ? Theme.green : Theme.errorColor

    spacing: 8

    IconText {
        objectName: "statusIcon"
        Layout.alignment: Qt.AlignTop
        symbol: view.isSuccess ? "checkmark.circle.fill" : "exclamationmark.triangle.fill"
        size: 16
        color: view.tone
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 6
        TextEdit {
            objectName: "statusText"
            Layout.fillWidth: true
            text: view.link !== "" ? TextRules.withoutURL(view.message) : view.message
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            font.pointSize: Theme.calloutSize
            color: view.tone
            selectionColor: Theme.white(0.3)
            // At most three lines.
            Layout.maximumHeight: 3 * Math.ceil(fontMetrics.lineSpacing)
            clip: true
            FontMetrics {
                id: fontMetrics
                font.pointSize: Theme.calloutSize
            }
        }
        Text {
            objectName: "statusLink"
            Layout.fillWidth: true
            visible: view.link !== ""
            text: view.link
            textFormat: Text.PlainText
            font.pointSize: Theme.calloutSize
            font.underline: true
            color: view.tone
            elide: Text.ElideMiddle
            maximumLineCount: 1
            Accessible.role: Accessible.Link
            Accessible.name: text
            Accessible.onPressAction: Qt.openUrlExternally(text)
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: Qt.openUrlExternally(view.link)
            }
        }
    }
}
