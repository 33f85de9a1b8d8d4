import QtQuick
import QtQuick.Controls.Basic

// A pop-up picker in the window's dark look; shows nothing when no item is current.
ComboBox {
    id: box

    implicitHeight: Math.max(34, contentItem.implicitHeight + 12)
    Accessible.role: Accessible.ComboBox
    Accessible.description: displayText
    font.pointSize: Theme.calloutSize
    palette.text: "white"
    palette.buttonText: "white"
    palette.windowText: "white"
    palette.highlightedText: "white"
    palette.highlight: Theme.white(0.14)
    palette.base: "#241c3f"
    palette.window: "#241c3f"

    contentItem: Text {
        leftPadding: 12
        rightPadding: box.indicator.width
        text: box.displayText
        textFormat: Text.PlainText
        font: box.font
        color: "white"
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    indicator: IconText {
        x: box.width - width - 8
        y: (box.height - height) / 2
        symbol: "chevron.up.chevron.down"
        size: 15
        color: Theme.white(0.72)
    }
    background: Rectangle {
        radius: 8
        color: Theme.white(box.hovered ? 0.16 : 0.10)
        border.width: 1
        border.color: Theme.white(0.12)
    }
    FocusRing {
        shown: box.visualFocus
        cornerRadius: 8
    }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
}
