import QtQuick
import Ferrywick.Views

// The base of the window's own buttons: sized by its content and padding, or its background,
// whichever is larger.
ButtonItem {
    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)
}
