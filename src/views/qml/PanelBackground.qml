pragma ComponentBehavior: Bound

import QtQuick

// The side panel's gradient with a glow spreading from its top-leading corner.
Item {
    id: background

    required property string phase
    property real cornerRadius: 18

    component Surface: Item {
        id: surface
        property var colors
        property real veil: 0
        anchors.fill: parent

        Rectangle {
            anchors.fill: parent
            radius: background.cornerRadius
            gradient: Gradient {
                GradientStop { position: 0; color: surface.colors.panel1 }
                GradientStop { position: 1; color: surface.colors.panel2 }
            }
        }
        // The glow, a radial gradient around the top-leading corner. A canvas paints it
        // smoothly with the software scene graph too, where stacked discs show bands.
        Canvas {
            anchors.fill: parent
            onWidthChanged: requestPaint()
            onHeightChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d");
                ctx.reset();
                const glow = surface.colors.panelGlow;
                const gradient = ctx.createRadialGradient(0, 0, 20, 0, 0, 360);
                gradient.addColorStop(0, Theme.withAlpha(glow, 0.55));
                gradient.addColorStop(1, Theme.withAlpha(glow, 0));
                ctx.beginPath();
                ctx.roundedRect(0, 0, width, height, background.cornerRadius, background.cornerRadius);
                ctx.clip();
                ctx.fillStyle = gradient;
                ctx.fillRect(0, 0, width, height);
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: background.cornerRadius
            color: Qt.rgba(0, 0, 0, surface.veil)
        }
    }

    Surface { colors: Theme.violet }
    Surface {
        colors: Theme.teal
        veil: Theme.tealVeilOpacity
        opacity: background.phase === "on" ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: Theme.phaseDuration; easing.type: Easing.InOutQuad } }
    }
}
