import QtQuick
import QtTest
import Ferrywick.Views
import Ferrywick.Test

// The history tray on the Paste page and the full panel.
Item {
    id: root
    width: 554
    height: 640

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
        id: recentRow
        RecentRow {}
    }
    // Text tells no character positions; a TextEdit laid out alike does.
    Component {
        id: layoutMirror
        TextEdit {}
    }
    Component {
        id: panel
        RecentUploadsPanel {
            width: 420
            height: 616
        }
    }

    // `count` uploads a minute apart, newest first.
    function uploads(count) {
        const list = [];
        for (let i = 0; i < count; ++i)
            list.push({ "remotePath": "/home/dev/.ferrywick/vps/screenshot-" + i + ".png", "secondsAgo": i * 60 });
        return list;
    }

    TestCase {
        name: "RecentUploads"
        when: windowShown

        property ViewsFixture fixture
        property AppState state

        function init() {
            fixture = createTemporaryObject(fixtureComponent, root);
            state = fixture.appState;
        }

        function delegates(view, repeaterName) {
            const repeater = findChild(view, repeaterName);
            const items = [];
            for (let i = 0; i < repeater.count; ++i)
                items.push(repeater.itemAt(i));
            return items;
        }

        function test_trayHiddenWithoutUploads() {
            const view = createTemporaryObject(tray, root, { "appState": state });
            verify(!view.visible);
            fixture.storeUploads(root.uploads(1));
            verify(view.visible);
        }

        function test_sevenUploadsShowSixCardsAndSevenRows() {
            fixture.storeUploads(root.uploads(7));
            const cards = delegates(createTemporaryObject(tray, root, { "appState": state }), "recentCards");
            compare(cards.length, 6);
            compare(cards[0].upload.remotePath, "/home/dev/.ferrywick/vps/screenshot-0.png");
            compare(cards[5].upload.remotePath, "/home/dev/.ferrywick/vps/screenshot-5.png");
            const rows = delegates(createTemporaryObject(panel, root, { "appState": state }), "recentRows");
            compare(rows.length, 7);
            compare(rows[6].upload.remotePath, "/home/dev/.ferrywick/vps/screenshot-6.png");
        }

        function test_allOpensPanel() {
            fixture.storeUploads(root.uploads(2));
            const view = createTemporaryObject(tray, root, { "appState": state });
            mouseClick(findChild(view, "allButton"));
            compare(state.activePanel, "recentUploads");
        }

        function test_cardShowsCompactName() {
            fixture.storeUploads([{ "remotePath": "/srv/up/screenshot-20250101.png", "secondsAgo": 0 },
                                  { "remotePath": "/srv/up/folder/", "secondsAgo": 60 }]);
            const cards = delegates(createTemporaryObject(tray, root, { "appState": state }), "recentCards");
            compare(findChild(cards[0], "cardDetail").text, "20250101.png");
            compare(findChild(cards[1], "cardDetail").text, "folder");
        }

        function test_copiedMarkMoves_data() {
            return [
                { "tag": "tray", "component": tray, "repeater": "recentCards" },
                { "tag": "panel", "component": panel, "repeater": "recentRows" }
            ];
        }

        function test_copiedMarkMoves(data) {
            fixture.storeUploads(root.uploads(3));
            const view = createTemporaryObject(data.component, root, { "appState": state });
            waitForRendering(view);
            const items = delegates(view, data.repeater);
            mouseClick(items[0]);
            verify(items[0].copied);
            compare(fixture.clipboardText, items[0].upload.remotePath);
            mouseClick(items[1]);
            verify(!items[0].copied);
            verify(items[1].copied);
            compare(fixture.clipboardText, items[1].upload.remotePath);
            tryCompare(items[1], "copied", false, 5000);
        }

        // The check of a copied card sits after the host name on its line, never over it, and
        // stays inside the card's margin however long the name.
        function test_copiedMarkBesideHost_data() {
            return [
                { "tag": "short name", "host": "vps" },
                { "tag": "name wider than the card", "host": "a-very-long-host-alias-that-cannot-fit.example.internal" }
            ];
        }

        function test_copiedMarkBesideHost(data) {
            fixture.storeUploads([{ "remotePath": "/home/dev/.ferrywick/vps/shot.png", "secondsAgo": 60, "host": data.host }]);
            const view = createTemporaryObject(tray, root, { "appState": state });
            waitForRendering(view);
            const card = delegates(view, "recentCards")[0];
            mouseClick(card);
            verify(card.copied);
            const host = findChild(card, "cardHost");
            const mark = findChild(card, "copiedMark");
            verify(mark !== null && mark.visible);
            const hostBox = host.mapToItem(card, 0, 0, host.width, host.height);
            const markBox = mark.mapToItem(card, 0, 0, mark.width, mark.height);
            verify(markBox.x >= hostBox.x + hostBox.width, "mark at " + markBox.x + ", name ends at " + (hostBox.x + hostBox.width));
            verify(markBox.x + markBox.width <= card.width - 10, "mark ends at " + (markBox.x + markBox.width) + " of " + card.width);
            verify(Math.abs((markBox.y + markBox.height / 2) - (hostBox.y + hostBox.height / 2)) <= 1);
        }

        function test_ages_data() {
            return [
                { "tag": "59 s", "ago": 59, "text": "now" },
                { "tag": "61 min", "ago": 61 * 60, "text": "61 min" },
                { "tag": "a day", "ago": 24 * 60 * 60, "text": "1440 min" },
                { "tag": "future", "ago": -5 * 60, "text": "now" }
            ];
        }

        function test_ages(data) {
            fixture.storeUploads([{ "remotePath": "/p/a.png", "secondsAgo": data.ago }]);
            const rows = delegates(createTemporaryObject(panel, root, { "appState": state }), "recentRows");
            compare(findChild(rows[0], "age").text, data.text);
        }

        function test_panelCloseButton() {
            state.openPanel("recentUploads", "");
            const view = createTemporaryObject(panel, root, { "appState": state });
            mouseClick(findChild(view, "closeButton"));
            compare(state.activePanel, "");
        }

        function test_pathWrapsAtMarksNotInsideWords_data() {
            return [
                { "tag": "dashes", "path": "/home/developer/.ferrywick/staging-server/build-failure-report.png", "width": 150 },
                { "tag": "underscores", "path": "/srv/uploads/team_shared/screenshot_2025_06_12_long_name.png", "width": 160 }
            ];
        }

        function test_pathWrapsAtMarksNotInsideWords(data) {
            const item = createTemporaryObject(recentRow, root, {
                "width": data.width,
                "upload": { "id": "x", "host": "vps", "remotePath": data.path, "date": new Date() }
            });
            verify(item);
            const text = findChild(item, "remotePath");
            tryVerify(() => text.lineCount === 2);
            // The second line starts right after a mark, never in the middle of a word.
            const mirror = createTemporaryObject(layoutMirror, root, {
                "text": text.text, "font": text.font, "width": text.width, "wrapMode": text.wrapMode
            });
            const lineHeight = mirror.contentHeight / mirror.lineCount;
            const start = mirror.positionAt(1, lineHeight * 1.5);
            const shown = text.text;
            verify(start > 0);
            const before = shown.charAt(start - 1);
            verify("/-_.\u200b".indexOf(before) >= 0, "line 2 starts after \"" + before + "\" at " + start);
            compare(item.Accessible.name, "Copy " + data.path);
        }
    }
}
