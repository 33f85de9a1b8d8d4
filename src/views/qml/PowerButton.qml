import QtQuick
import Ferrywick.Views
import "Format.js" as Format

// The paste-mode switch. Without a host it cannot be pressed, except that a
// running connection attempt can always be cancelled.
HoverCardButton {
    id: control

    required property AppState appState
    readonly property bool hasHost: Format.trimmed(appState.settings.host) !== ""
    readonly property bool isPowerHovered: hovered && hasHost
    readonly property color borderColor: appState.isConnecting ? Theme.white(0.82)
                                                                : (appState.isOn ? Theme.cyan : Theme.withAlpha(Theme.pink, 0.85))

    enabled: hasHost || appState.isConnecting
    implicitWidth: 176
    implicitHeight: 176
    cornerRadius: 88
    Accessible.name: appState.isConnecting ? "Stop connecting" : (appState.isOn ? "Turn paste mode off" : "Turn paste mode on")
    onClicked: appState.setOn(appState.isConnecting ? false : !appState.isOn)

    contentItem: Item {
        Item {
            id: disc
            anchors.centerIn: parent
            width: 134
            height: 134
            scale: control.isPowerHovered ? 1.05 : 1
            Behavior on scale { NumberAnimation { duration: 160; easing.type: Easing.InOutQuad } }

            RingGlow {
                x: -reach
                y: -reach
                width: disc.width + 2 * reach
                height: disc.height + 2 * reach
                cornerRadius: disc.width / 2
                color: control.borderColor
                strength: control.isPowerHovered ? 0.38 : 0.24
                blur: control.isPowerHovered ? 32 : 24
                Behavior on strength { NumberAnimation { duration: 160 } }
                Behavior on blur { NumberAnimation { duration: 160 } }
            }
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: Theme.white(control.isPowerHovered ? 0.12 : 0.07)
                border.color: control.borderColor
                border.width: control.isPowerHovered ? 6 : 5
                Behavior on color { ColorAnimation { duration: 160 } }
                Behavior on border.color { ColorAnimation { duration: Theme.phaseDuration } }
            }
        }
        // Made only while a connection is tried: most of the time the button shows its symbol.
        Loader {
            anchors.centerIn: parent
            active: control.appState.isConnecting
            source: "ConnectingSpinner.qml"
        }
        IconText {
            anchors.centerIn: parent
            visible: !control.appState.isConnecting
            symbol: "power"
            size: 54
            color: Theme.white(0.9)
        }
    }
}
