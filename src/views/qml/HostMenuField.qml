pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// A compact drop-down for choosing the host; "Choose host" reports an empty alias.
AbstractButton {
    id: field

    property string selectedHost
    property var hosts: []

    signal hostChosen(string host)

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.ComboBox
    Accessible.name: "Current SSH target"
    Accessible.description: selectedHost !== "" ? selectedHost : "Choose host"
    implicitWidth: 180
    implicitHeight: 42
    onClicked: menu.open()

    contentItem: RowLayout {
        spacing: 10
        Text {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            text: field.selectedHost !== "" ? field.selectedHost : "Choose host"
            textFormat: Text.PlainText
            font.pointSize: Theme.calloutSize
            font.weight: Font.Medium
            color: "white"
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        IconText {
            Layout.rightMargin: 12
            symbol: "chevron.up.chevron.down"
            size: 16
            color: Theme.white(0.72)
        }
    }
    background: Rectangle {
        radius: 10
        border.width: 1
        border.color: Theme.white(0.12)
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.white(field.hovered ? 0.18 : 0.14) }
            GradientStop { position: 1; color: Theme.white(0.08) }
        }
    }
    FocusRing {
        shown: field.visualFocus
    }
    HoverHandler { cursorShape: Qt.PointingHandCursor }

    component Choice: MenuItem {
        id: choice
        property string host
        property bool marked: false
        text: host !== "" ? host : "Choose host"
        onTriggered: field.hostChosen(host)
        contentItem: RowLayout {
            spacing: 6
            IconText {
                Layout.preferredWidth: 16
                symbol: "checkmark"
                size: 15
                opacity: choice.marked ? 1 : 0
            }
            Text {
                Layout.fillWidth: true
                text: choice.text
                textFormat: Text.PlainText
                font.pointSize: Theme.calloutSize
                color: "white"
                elide: Text.ElideRight
            }
        }
        background: Rectangle {
            color: choice.highlighted ? Theme.white(0.14) : "transparent"
            radius: 6
        }
    }

    Menu {
        id: menu
        objectName: "hostMenu"
        y: field.height + 4
        width: Math.max(field.width, 200)
        background: Rectangle {
            implicitWidth: 200
            radius: 10
            color: "#241c3f"
            border.width: 1
            border.color: Theme.white(0.14)
        }

        Choice {
            objectName: "chooseHostItem"
            host: ""
        }
        MenuSeparator {
            visible: field.hosts.length > 0
            height: visible ? implicitHeight : 0
        }
        Instantiator {
            model: field.hosts
            delegate: Choice {
                required property string modelData
                objectName: "hostItem"
                host: modelData
                marked: modelData === field.selectedHost
            }
            onObjectAdded: (index, object) => menu.insertItem(index + 2, object)
            onObjectRemoved: (index, object) => menu.removeItem(object)
        }
    }
}
