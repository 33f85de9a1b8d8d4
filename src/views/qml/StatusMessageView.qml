import QtQuick
import Ferrywick.Views

// One outcome line: green with a check for a success, the error look for
// everything else; a web address in it becomes a link line below.
Item {
    id: view

    property string message
    property bool isSuccess: false
    // Room kept above the line.
    property real topPadding: 0
    readonly property string link: TextRules.firstURL(message)
    readonly property color tone: isSuccess ? Theme.green : Theme.errorColor

    implicitWidth: icon.implicitWidth + 8 + Math.max(statusText.implicitWidth, view.link !== "" ? linkText.implicitWidth : 0)
    implicitHeight: topPadding + Math.max(icon.implicitHeight, lines.implicitHeight)

    IconText {
        id: icon
        objectName: "statusIcon"
        y: view.topPadding
        symbol: view.isSuccess ? "checkmark.circle.fill" : "exclamationmark.triangle.fill"
        size: 16
        color: view.tone
    }
    Column {
        id: lines
        x: icon.width + 8
        // Beside a taller symbol, the lines sit in its middle.
        y: view.topPadding + Math.round(Math.max(0, icon.height - height) / 2)
        width: view.width - x
        spacing: 6
        TextEdit {
            id: statusText
            objectName: "statusText"
            width: parent.width
            // At most three lines.
            height: Math.min(implicitHeight, 3 * Math.ceil(fontMetrics.lineSpacing))
            text: view.link !== "" ? TextRules.withoutURL(view.message) : view.message
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            font.pointSize: Theme.calloutSize
            color: view.tone
            selectionColor: Theme.white(0.3)
            clip: true
            FontMetrics {
                id: fontMetrics
                font.pointSize: Theme.calloutSize
            }
        }
        Text {
            id: linkText
            objectName: "statusLink"
            width: parent.width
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
