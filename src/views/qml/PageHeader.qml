import QtQuick

// A page's title, and a line under it that wraps.
Item {
    id: header

    property string title
    property string subtitle

    implicitWidth: Math.max(titleText.implicitWidth, subtitleText.implicitWidth)
    implicitHeight: subtitleText.y + subtitleText.height

    Text {
        id: titleText
        width: Math.min(implicitWidth, header.width)
        text: header.title
        textFormat: Text.PlainText
        font.pointSize: Theme.titleSize
        font.bold: true
        color: "white"
    }
    Text {
        id: subtitleText
        y: titleText.height + 5
        width: header.width
        text: header.subtitle
        textFormat: Text.PlainText
        font.pointSize: Theme.bodySize
        color: Theme.white(Theme.pageTextOpacity)
        wrapMode: Text.WordWrap
    }
}
