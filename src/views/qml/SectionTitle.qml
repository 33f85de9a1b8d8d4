import QtQuick

Text {
    property string title

    text: title.toUpperCase()
    textFormat: Text.PlainText
    font.pointSize: Theme.captionSize
    font.bold: true
    color: Theme.white(Theme.pageTextOpacity)
}
