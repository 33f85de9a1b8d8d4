import QtQuick
import QtQuick.Controls.Basic

// The spinner while a connection is tried or a host checked, 60 pixels unless its Loader is
// given a size. A file of its own, loaded only while it shows: the style's implementation of
// the spinner is then not loaded at every start.
BusyIndicator {
    width: 60
    height: 60
    running: true
    palette.dark: "white"
}
