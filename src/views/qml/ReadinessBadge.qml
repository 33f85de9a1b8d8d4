import QtQuick

// The readiness of one host: nothing while unknown, a spinner, "Ready" or a warning
// that tells why when pointed at and to a screen reader.
Item {
    id: badge

    property var readiness
    readonly property string kind: readiness && readiness.kind ? readiness.kind : "unknown"
    readonly property string reason: kind === "failed" && readiness.message ? readiness.message : ""
    readonly property string label: kind === "checking" ? "Checking" : (kind === "ready" ? "Ready" : (kind === "failed" ? "Not ready" : ""))

    Accessible.role: Accessible.StaticText
    Accessible.name: label
    Accessible.description: reason
    // Made the first time there is a reason to tell: most of the time there is none. Its file
    // is read then too, so that the first page does not load the controls for it.
    property QtObject toolTip: null
    function makeToolTip() {
        if (reason !== "" && !toolTip)
            toolTip = Qt.createComponent("BadgeToolTip.qml").createObject(badge, {
                "text": Qt.binding(() => badge.reason),
                "visible": Qt.binding(() => hover.hovered && badge.reason !== "")
            });
    }
    onReasonChanged: makeToolTip()
    Component.onCompleted: makeToolTip()

    HoverHandler {
        id: hover
    }

    implicitWidth: kind === "unknown" ? 0 : content.implicitWidth
    implicitHeight: content.implicitHeight
    visible: kind !== "unknown"

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 4

        // Made while the check runs.
        Loader {
            anchors.verticalCenter: parent.verticalCenter
            active: badge.kind === "checking"
            visible: active
            width: 20
            height: 20
            source: "ConnectingSpinner.qml"
        }
        IconText {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.ceil(implicitWidth)
            visible: badge.kind === "ready" || badge.kind === "failed"
            symbol: badge.kind === "ready" ? "checkmark.circle.fill" : "exclamationmark.triangle.fill"
            size: badge.kind === "ready" ? 14 : 18
            color: badge.kind === "ready" ? Theme.green : Theme.errorColor
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.ceil(implicitWidth)
            visible: badge.kind === "ready"
            text: "Ready"
            font.pointSize: Theme.captionSize
            font.weight: Font.DemiBold
            color: Theme.green
        }
    }
}
