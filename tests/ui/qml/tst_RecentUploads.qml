import QtQuick
import QtTest
import Ferrywick.Ui

// The history tray on the Paste page and the full panel.
Item {
    id: root
    width: 554
    height: 640

    Component {
        id: mockState
        MockAppState {}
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

    function uploads(count, now) {
        const list = [];
        for (let i = 0; i < count; ++i) {
            list.push({
                "id": "ID-" + i,
                "localName": "shot" + i + ".png",
                "remotePath": "/home/dev/.ferrywick/vps/screenshot-" + i + ".png",
                "host": "vps",
                "date": new Date(now - i * 60000)
            });
        }
        return list;
    }

    TestCase {
        name: "RecentUploads"
        when: windowShown

        property QtObject state

        function init() {
            state = mockState.createObject(root);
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
            state.recentUploads = root.uploads(1, Date.now());
            verify(view.visible);
        }

        function test_sevenUploadsShowSixCardsAndSevenRows() {
            state.recentUploads = root.uploads(7, Date.now());
            const cards = delegates(createTemporaryObject(tray, root, { "appState": state }), "recentCards");
            compare(cards.length, 6);
            compare(cards[0].upload.id, "ID-0");
            compare(cards[5].upload.id, "ID-5");
            const rows = delegates(createTemporaryObject(panel, root, { "appState": state }), "recentRows");
            compare(rows.length, 7);
            compare(rows[6].upload.id, "ID-6");
        }

        function test_allOpensPanel() {
            state.recentUploads = root.uploads(2, Date.now());
            const view = createTemporaryObject(tray, root, { "appState": state });
            mouseClick(findChild(view, "allButton"));
            compare(state.activePanel, "recentUploads");
        }

        function test_cardShowsCompactName() {
            state.recentUploads = [{ "id": "A", "remotePath": "/srv/up/screenshot-20250101.png", "host": "vps", "date": new Date() },
                                   { "id": "B", "remotePath": "/srv/up/folder/", "host": "vps", "date": new Date() }];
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
            state.recentUploads = root.uploads(3, Date.now());
            const view = createTemporaryObject(data.component, root, { "appState": state });
            waitForRendering(view);
            const items = delegates(view, data.repeater);
            mouseClick(items[0]);
            verify(items[0].copied);
            mouseClick(items[1]);
            verify(!items[0].copied);
            verify(items[1].copied);
            compare(state.callsNamed("copyRemotePath").map(call => call.args[0]),
                    [items[0].upload.remotePath, items[1].upload.remotePath]);
            tryCompare(items[1], "copied", false, 5000);
        }

        function test_ages_data() {
            return [
                { "tag": "59 s", "ago": 59 * 1000, "text": "now" },
                { "tag": "61 min", "ago": 61 * 60000, "text": "61 min" },
                { "tag": "a day", "ago": 24 * 60 * 60000, "text": "1440 min" },
                { "tag": "future", "ago": -5 * 60000, "text": "now" }
            ];
        }

        function test_ages(data) {
            state.recentUploads = [{ "id": "A", "remotePath": "/p/a.png", "host": "vps", "date": new Date(Date.now() - data.ago) }];
            const rows = delegates(createTemporaryObject(panel, root, { "appState": state }), "recentRows");
            compare(findChild(rows[0], "age").text, data.text);
        }

        function test_panelCloseButton() {
            state.activePanel = "recentUploads";
            const view = createTemporaryObject(panel, root, { "appState": state });
            mouseClick(findChild(view, "closeButton"));
            compare(state.activePanel, "");
        }
    }
}
