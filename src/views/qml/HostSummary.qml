import QtQuick
import QtQuick.Layouts

// Icon, alias and upload folder of one host, with a check for the selected one; a host of an
// included file also names that file.
RowLayout {
    id: summary

    property string alias
    property string subtitle
    // The included file the host comes from; empty for a host of ~/.ssh/config.
    property string sourceFile
    property bool isSelected: false
    property real subtitleOpacity: Theme.rowTextOpacity

    spacing: 12

    IconTile { systemImage: "server.rack" }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 3
        Text {
            Layout.fillWidth: true
            text: summary.alias
            textFormat: Text.PlainText
            font.pointSize: Theme.headlineSize
            font.weight: Font.DemiBold
            color: "white"
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Text {
            Layout.fillWidth: true
            text: summary.subtitle
            textFormat: Text.PlainText
            font.pointSize: Theme.calloutSize
            color: Theme.white(summary.subtitleOpacity)
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Text {
            objectName: "sourceFileText"
            Layout.fillWidth: true
            visible: summary.sourceFile !== ""
            text: "From " + summary.sourceFile
            font.pointSize: Theme.captionSize
            color: Theme.white(summary.subtitleOpacity)
            elide: Text.ElideMiddle
            maximumLineCount: 1
        }
    }
    IconText {
        objectName: "selectedMark"
        visible: summary.isSelected
        symbol: "checkmark.circle.fill"
        size: 20
        color: Theme.green
    }
}
