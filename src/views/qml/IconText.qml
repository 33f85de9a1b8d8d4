import QtQuick

// One symbol of the icon font, by its design name.
Text {
    property string symbol
    property int size: 20

    font.family: Icons.family
    font.pixelSize: Math.round(size * Theme.textScale)
    text: Icons.glyph(symbol)
    textFormat: Text.PlainText
    color: "white"
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
}
