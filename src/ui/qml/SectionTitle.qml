import QtQuick

Text {
    property string title

    text: title.toUpperCase()
    font.pixelSize: Theme.captionSize
    font.bold: true
    color: Theme.white(0.54)
}
