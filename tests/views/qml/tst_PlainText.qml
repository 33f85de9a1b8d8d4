import QtQuick
import QtTest
import Ferrywick.Views
import Ferrywick.Test

// Remote paths, host names and server messages come from elsewhere: markup in them is shown as
// the characters it is, and only Tailscale's sign-in page becomes a link.
Item {
    id: root
    width: 554
    height: 900

    readonly property string markup: "<h1>big</h1><img src=\"https://evil.example/x.png\">"

    Component {
        id: fixtureComponent
        ViewsFixture {}
    }
    Component {
        id: tray
        RecentUploadsTray {
            width: 506
        }
    }
    Component {
        id: panel
        RecentUploadsPanel {
            width: 420
            height: 616
        }
    }
    Component {
        id: statusLine
        StatusMessageView {
            width: 420
        }
    }

    TestCase {
        name: "PlainText"
        when: windowShown

        // Every item below `item` that shows a text holding `marker`.
        function showing(item, marker, found) {
            if (item.text !== undefined && item.textFormat !== undefined && String(item.text).indexOf(marker) >= 0)
                found.push(item);
            for (let i = 0; i < item.children.length; ++i)
                showing(item.children[i], marker, found);
            return found;
        }

        function test_markupFromElsewhereIsPlainText() {
            const fixture = createTemporaryObject(fixtureComponent, root);
            fixture.storeUploads([{ "remotePath": "/home/" + root.markup + "/shot.png", "host": root.markup,
                                    "secondsAgo": 60 }]);
            const views = [createTemporaryObject(tray, root, { "appState": fixture.appState }),
                           createTemporaryObject(panel, root, { "appState": fixture.appState }),
                           createTemporaryObject(statusLine, root, { "message": "mkdir: " + root.markup })];
            let shown = [];
            for (const view of views)
                shown = shown.concat(showing(view, "<h1>", []));
            verify(shown.length >= 4, "markup shown in " + shown.length + " places");
            for (const item of shown)
                compare(item.textFormat, Text.PlainText, item.objectName + ": " + item.text);
        }

        function test_onlyTheSignInPageBecomesALink_data() {
            return [
                { tag: "sign-in page", message: "Tailscale SSH needs approval: https://login.tailscale.com/a/x1",
                  link: "https://login.tailscale.com/a/x1" },
                { tag: "other address", message: "Tailscale SSH needs approval: https://evil.example/login",
                  link: "" },
                { tag: "plain http", message: "Visit http://login.tailscale.com/a/x1", link: "" },
            ];
        }

        function test_onlyTheSignInPageBecomesALink(data) {
            const view = createTemporaryObject(statusLine, root, { "message": data.message });
            const link = findChild(view, "statusLink");
            compare(link.visible, data.link !== "");
            compare(view.link, data.link);
            if (data.link === "")
                compare(findChild(view, "statusText").text, data.message);
        }
    }
}
