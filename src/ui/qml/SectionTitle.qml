import QtQuick

Text {
    property string title

    text: title.toUpperCase()
    font.pointSize: Theme.captionSize
    font.bold: true
    color: Theme.white(Theme.pageTextOpacity)
}
