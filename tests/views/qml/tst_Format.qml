import QtQuick
import QtTest
import Ferrywick.Views
import "../../../src/views/qml/Format.js" as Format

// Display helpers and the status message line.
Item {
    id: root
    width: 400
    height: 200

    Component {
        id: messageView
        StatusMessageView {
            width: 380
        }
    }

    TestCase {
        name: "Format"
        when: windowShown

        function test_relativeMinutes_data() {
            const now = new Date(2025, 0, 1, 12, 0, 0);
            return [
                { "tag": "59 s", "date": new Date(now.getTime() - 59000), "now": now, "text": "now" },
                { "tag": "60 s", "date": new Date(now.getTime() - 60000), "now": now, "text": "1 min" },
                { "tag": "61 min", "date": new Date(now.getTime() - 61 * 60000), "now": now, "text": "61 min" },
                { "tag": "future", "date": new Date(now.getTime() + 3600000), "now": now, "text": "now" },
                { "tag": "unreadable", "date": "garbage", "now": now, "text": "\u2014" }
            ];
        }

        function test_relativeMinutes(data) {
            compare(Format.relativeMinutes(data.date, data.now), data.text);
        }

        function test_localPath_data() {
            return [
                { "tag": "plain", "url": "file:///tmp/a.png", "path": "/tmp/a.png" },
                { "tag": "escaped", "url": "file:///tmp/a%20b%25.png", "path": "/tmp/a b%.png" },
                { "tag": "localhost", "url": "file://localhost/tmp/a.png", "path": "/tmp/a.png" },
                { "tag": "other host", "url": "file://server/tmp/a.png", "path": "" },
                { "tag": "web", "url": "https://example.com/a.png", "path": "" },
                { "tag": "bad escape", "url": "file:///tmp/%E0%A4%A.png", "path": "" }
            ];
        }

        function test_localPath(data) {
            compare(Format.localPath(data.url), data.path);
        }

        function test_statusMessage_data() {
            return [
                // The icon follows the outcome it is given, never the wording of the message.
                { "tag": "success worded like a failure", "message": "Connection failed.", "success": true,
                  "icon": "checkmark.circle.fill", "text": "Connection failed.", "link": "" },
                { "tag": "failure worded like a success", "message": "Connection OK.", "success": false,
                  "icon": "exclamationmark.triangle.fill", "text": "Connection OK.", "link": "" },
                { "tag": "link in sentence", "message": "Approve this device at https://login.tailscale.com/a?b=1. Then retry.",
                  "success": false, "icon": "exclamationmark.triangle.fill", "text": "Approve this device at . Then retry.", "link": "https://login.tailscale.com/a?b=1" },
                { "tag": "link in parentheses", "message": "Sign in (https://login.tailscale.com/x), then retry.",
                  "success": false, "icon": "exclamationmark.triangle.fill", "text": "Sign in (), then retry.", "link": "https://login.tailscale.com/x" },
                { "tag": "another address stays text", "message": "Sign in (https://vpn.example.com/x), then retry.",
                  "success": false, "icon": "exclamationmark.triangle.fill", "text": "Sign in (https://vpn.example.com/x), then retry.", "link": "" },
                { "tag": "scheme only", "message": "See https://", "success": false, "icon": "exclamationmark.triangle.fill", "text": "See https://", "link": "" }
            ];
        }

        function test_statusMessage(data) {
            const view = createTemporaryObject(messageView, root, { "message": data.message, "isSuccess": data.success });
            compare(findChild(view, "statusIcon").symbol, data.icon);
            compare(findChild(view, "statusText").text, data.text);
            const link = findChild(view, "statusLink");
            compare(link.visible, data.link !== "");
            if (data.link !== "")
                compare(link.text, data.link);
        }

        function test_iconFontLoaded() {
            tryCompare(Icons, "ready", true);
            compare(Icons.family, "Material Icons");
            verify(Icons.glyph("server.rack") !== "");
        }
    }
}
