import QtQuick

// The "xmark" button that closes a side panel.
BorderedButton {
    systemImage: "xmark"
    Accessible.name: "Close"
    tintOpacity: 0.18
    implicitWidth: 34
    implicitHeight: 34
}
