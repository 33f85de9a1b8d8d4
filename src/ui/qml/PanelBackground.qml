import QtQuick

// The side panel's gradient with a glow spreading from its top-leading corner.
Item {
    id: background

    required property string phase
    property real cornerRadius: 18
    readonly property int glowSteps: 18

    component Surface: Item {
        id: surface
        property var colors
        anchors.fill: parent

        Rectangle {
            anchors.fill: parent
            radius: background.cornerRadius
            gradient: Gradient {
                GradientStop { position: 0; color: surface.colors.panel1 }
                GradientStop { position: 1; color: surface.colors.panel2 }
            }
        }
        // The glow: concentric discs from radius 20 to 360 around the corner,
        // drawn below the top strip and right of the rounded corner, whose own
        // small disc carries the full glow.
        Repeater {
            model: [
                { "x": 0, "y": background.cornerRadius, "height": 360 },
                { "x": background.cornerRadius, "y": 0, "height": background.cornerRadius }
            ]
            Item {
                id: piece
                required property var modelData
                x: modelData.x
                y: modelData.y
                width: Math.min(background.width, 360) - x
                height: Math.min(background.height - y, modelData.height)
                clip: true
                Repeater {
                    model: background.glowSteps
                    Rectangle {
                        required property int index
                        readonly property real r: 20 + 340 * (index + 1) / background.glowSteps
                        x: -r - piece.x
                        y: -r - piece.y
                        width: 2 * r
                        height: 2 * r
                        radius: r
                        color: Theme.withAlpha(surface.colors.panelGlow, 1 - Math.pow(1 - 0.55, 1 / background.glowSteps))
                    }
                }
            }
        }
        Item {
            width: background.cornerRadius
            height: background.cornerRadius
            clip: true
            Rectangle {
                width: 2 * background.cornerRadius
                height: 2 * background.cornerRadius
                radius: background.cornerRadius
                color: Theme.withAlpha(surface.colors.panelGlow, 0.55)
            }
        }
    }

    Surface { colors: Theme.violet }
    Surface {
        colors: Theme.teal
        opacity: background.phase === "on" ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: Theme.phaseDuration; easing.type: Easing.InOutQuad } }
    }
}
