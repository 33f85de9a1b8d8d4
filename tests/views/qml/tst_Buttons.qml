import QtQuick
import QtTest
import Ferrywick.Views

// The window's own buttons (plain Qt Quick, not the controls): clicks by mouse and space bar,
// focus by Tab and by click, and content laid out inside the padding.
Item {
    id: root
    width: 400
    height: 200

    Component {
        id: buttons
        Row {
            property alias first: first
            property alias second: second
            spacing: 20
            BorderedButton {
                id: first
                text: "First"
            }
            BorderedButton {
                id: second
                text: "Second"
            }
        }
    }
    Component {
        id: padded
        PlainButton {
            leftPadding: 14
            topPadding: 6
            bottomPadding: 6
            contentItem: Item {
                implicitWidth: 40
                implicitHeight: 20
            }
        }
    }

    TestCase {
        name: "Buttons"
        when: windowShown

        property Item row
        property SignalSpy clicks: SignalSpy { signalName: "clicked" }

        function init() {
            row = createTemporaryObject(buttons, root);
            clicks.clear();
            clicks.target = row.first;
        }

        function test_mouse_data() {
            return [
                { "tag": "click", "releaseInside": true, "enabled": true, "clicked": 1 },
                { "tag": "released outside", "releaseInside": false, "enabled": true, "clicked": 0 },
                { "tag": "disabled", "releaseInside": true, "enabled": false, "clicked": 0 }
            ];
        }

        function test_mouse(data) {
            const button = row.first;
            button.enabled = data.enabled;
            mouseMove(button, button.width / 2, button.height / 2);
            compare(button.hovered, data.enabled);
            mousePress(button, button.width / 2, button.height / 2);
            compare(button.pressed, data.enabled);
            if (data.releaseInside) {
                mouseRelease(button, button.width / 2, button.height / 2);
            } else {
                mouseMove(button, button.width + 10, button.height / 2);
                compare(button.pressed, false);
                mouseRelease(button, button.width + 10, button.height / 2);
            }
            compare(clicks.count, data.clicked);
            compare(button.pressed, false);
            mouseMove(root, root.width - 1, root.height - 1);
            compare(button.hovered, false);
        }

        // The ring shows where the keyboard put the focus; a click focuses without it.
        function test_focusAndSpace() {
            const button = row.first;
            button.forceActiveFocus(Qt.TabFocusReason);
            verify(button.visualFocus);
            keyClick(Qt.Key_Tab);
            verify(row.second.activeFocus);
            verify(row.second.visualFocus);
            verify(!button.visualFocus);
            keyClick(Qt.Key_Backtab);
            verify(button.visualFocus);
            keyClick(Qt.Key_Space);
            compare(clicks.count, 1);
            // Other keys pass on; a space held while the focus leaves ends without a click.
            keyClick(Qt.Key_A);
            keyPress(Qt.Key_Space);
            verify(button.pressed);
            row.second.forceActiveFocus(Qt.TabFocusReason);
            verify(!button.pressed);
            keyRelease(Qt.Key_Space);
            compare(clicks.count, 1);

            mouseClick(button);
            verify(button.activeFocus);
            verify(!button.visualFocus);
            compare(clicks.count, 2);
        }

        function test_contentInsidePadding() {
            const button = createTemporaryObject(padded, root);
            compare(button.implicitWidth, 54);
            compare(button.implicitHeight, 32);
            button.width = 100;
            button.height = 40;
            compare(button.contentItem.x, 14);
            compare(button.contentItem.y, 6);
            compare(button.contentItem.width, 86);
            compare(button.contentItem.height, 28);
        }
    }
}
