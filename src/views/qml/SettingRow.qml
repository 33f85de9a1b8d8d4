import QtQuick
import QtQuick.Layouts

// A title on the leading side and its control in a fixed-width column on the
// trailing side; the control sizes itself within that column.
RowLayout {
    id: row

    property string title
    property real fieldColumnWidth: 240
    default property alias control: holder.data

    spacing: 12

    Text {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignVCenter
        text: row.title
        textFormat: Text.PlainText
        font.pointSize: Theme.headlineSize
        font.weight: Font.DemiBold
        color: "white"
        wrapMode: Text.WordWrap
    }
    Item {
        id: holder
        Layout.alignment: Qt.AlignVCenter
        Layout.preferredWidth: row.fieldColumnWidth
        Layout.preferredHeight: children.length > 0 ? children[0].implicitHeight : 0
    }
}
