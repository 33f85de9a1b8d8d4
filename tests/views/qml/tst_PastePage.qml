import QtQuick
import QtTest
import Ferrywick.Views
import Ferrywick.Test

// The Paste page: power button, status block, host card.
Item {
    id: root
    width: 554
    height: 640

    Component {
        id: fixtureComponent
        ViewsFixture {}
    }
    Component {
        id: pastePage
        PastePage {
            width: 554
            height: 640
        }
    }

    TestCase {
        name: "PastePage"
        when: windowShown

        property ViewsFixture fixture
        property AppState state
        property Item page

        function init() {
            fixture = createTemporaryObject(fixtureComponent, root);
            state = fixture.appState;
            fixture.writeHosts(["vps", "db"]);
            page = createTemporaryObject(pastePage, root, { "appState": state });
        }

        // Paste mode on, or still connecting while the ssh stand-in is held.
        function turnOn(held) {
            fixture.sshHeld = held;
            state.selectHost("vps");
            state.setOn(true);
            if (held)
                compare(state.isConnecting, true);
            else
                tryCompare(state, "isOn", true);
        }

        function test_powerButtonNeedsHost_data() {
            return [
                { "tag": "no host", "host": "", "enabled": false },
                { "tag": "blank host", "host": "  \n", "enabled": false },
                { "tag": "host", "host": "vps", "enabled": true }
            ];
        }

        function test_powerButtonNeedsHost(data) {
            state.setSettingsField("host", data.host);
            const button = findChild(page, "powerButton");
            compare(button.enabled, data.enabled);
            mouseClick(button);
            compare(state.isConnecting || state.isOn, data.enabled);
        }

        function test_powerButtonWhileConnectingCancels() {
            turnOn(true);
            // Even with the host gone the button still offers the way out.
            state.setSettingsField("host", "");
            const button = findChild(page, "powerButton");
            verify(button.enabled);
            mouseClick(button);
            compare(state.isConnecting, false);
            compare(state.isOn, false);
        }

        function test_powerButtonTogglesPasteMode() {
            state.selectHost("vps");
            const button = findChild(page, "powerButton");
            mouseClick(button);
            tryCompare(state, "isOn", true);
            mouseClick(button);
            compare(state.isOn, false);
        }

        function test_powerHoverNeedsHost() {
            const button = findChild(page, "powerButton");
            turnOn(true);
            state.setSettingsField("host", "");
            mouseMove(button, button.width / 2, button.height / 2);
            tryCompare(button, "hovered", true);
            compare(button.isPowerHovered, false);
            state.setSettingsField("host", "vps");
            compare(button.isPowerHovered, true);
        }

        function test_statusBlock_data() {
            return [
                { "tag": "off", "held": false, "on": false, "title": "Paste mode is off",
                  "subtitle": "Choose an SSH host, then tap the power button." },
                { "tag": "on", "held": false, "on": true, "title": "Paste mode is on",
                  "subtitle": "Copy a screenshot, then press Ctrl + Shift + V in your remote agent." },
                { "tag": "connecting", "held": true, "on": true, "title": "Connecting...",
                  "subtitle": "Checking SSH and preparing screenshot watching." }
            ];
        }

        function test_statusBlock(data) {
            if (data.on)
                turnOn(data.held);
            compare(findChild(page, "statusTitle").text, data.title);
            compare(findChild(page, "statusSubtitle").text, data.subtitle);
        }

        // While paste mode runs with the folder switch on, the block names the folder.
        function test_watchedFolderLine() {
            const line = findChild(page, "watchedFolder");
            const folder = fixture.makeImageFile("image.png").replace(/\/image\.png$/, "") + "/shots";
            state.setSettingsField("screenshotFolder", folder);
            state.setSettingsField("monitorScreenshots", true);
            verify(!line.visible);
            turnOn(false);
            verify(line.visible);
            compare(line.text, state.watchedFolderText);
            verify(line.text.indexOf(folder) >= 0 && line.text.indexOf("once that folder exists") >= 0);
            state.setOn(false);
            verify(!line.visible);
        }

        function test_errorLineOnlyForErrors() {
            const line = findChild(page, "statusError");
            verify(!line.visible);
            // Working, then a successful test: neither shows the error line.
            fixture.sshHeld = true;
            state.selectHost("vps");
            state.testConnection();
            compare(state.statusText, "Testing SSH connection...");
            verify(!line.visible);
            fixture.sshHeld = false;
            tryCompare(state, "statusText", "Connection OK.");
            verify(!line.visible);
            // A refused key does, in the error look.
            fixture.sshReply = "refused";
            state.testConnection();
            tryCompare(line, "visible", true);
            compare(line.message, state.statusText);
            verify(!line.isSuccess);
        }

        // Images that failed wait for their server; the page then offers to send them again or
        // to let them go, under the line that counts them.
        function test_waitingImagesOfferRetryAndDiscard() {
            turnOn(false);
            fixture.sshReply = "refused";
            fixture.copyImage();
            tryCompare(state, "failedUploadCount", 1);
            const count = findChild(page, "waitingCount");
            const retry = findChild(page, "retryButton");
            const discard = findChild(page, "discardButton");
            verify(count.visible && retry.visible && discard.visible);
            compare(count.text, "1 image is waiting to be sent.");
            // The column and the row place what just appeared when the window next polishes.
            verify(waitForItemPolished(count.parent));
            verify(waitForItemPolished(retry.parent));
            const left = retry.mapToItem(page, 0, 0);
            const right = discard.mapToItem(page, discard.width, discard.height);
            const countMiddle = count.mapToItem(page, count.width / 2, count.height);
            verify(Math.abs((left.x + right.x) / 2 - countMiddle.x) <= 1, "buttons from " + left.x + " to " + right.x);
            verify(left.y >= countMiddle.y);
            mouseClick(discard);
            tryCompare(state, "failedUploadCount", 0);
            verify(!count.visible && !retry.visible && !discard.visible);
        }

        function test_hostCard_data() {
            return [
                { "tag": "selected", "hosts": ["vps"], "host": " vps ", "dirs": {}, "title": "vps", "subtitle": "~/.ferrywick" },
                { "tag": "own folder", "hosts": ["vps"], "host": "vps", "dirs": { "vps": "/srv/shots" }, "title": "vps",
                  "subtitle": "/srv/shots" },
                { "tag": "aliases, none chosen", "hosts": ["vps"], "host": "", "dirs": {}, "title": "Choose SSH host",
                  "subtitle": "Use an existing ~/.ssh/config alias" },
                { "tag": "no aliases", "hosts": [], "host": "", "dirs": {}, "title": "Add a host",
                  "subtitle": "Create your first SSH connection" }
            ];
        }

        function test_hostCard(data) {
            fixture.writeHosts(data.hosts);
            state.setSettingsField("remoteDirsByHost", data.dirs);
            state.setSettingsField("host", data.host);
            compare(findChild(page, "hostCardTitle").text, data.title);
            compare(findChild(page, "hostCardSubtitle").text, data.subtitle);
            mouseClick(findChild(page, "hostCard"));
            compare(state.activePanel, "hostPicker");
        }

        function test_readinessBadge() {
            const badge = findChild(page, "readinessBadge");
            verify(!badge.visible);
            // Choosing a host checks it quietly: checking, then ready.
            fixture.sshHeld = true;
            state.selectHost("vps");
            verify(badge.visible);
            compare(badge.kind, "checking");
            fixture.sshHeld = false;
            tryCompare(badge, "kind", "ready");
            verify(badge.visible);
            // Another host's readiness is not shown for this one.
            fixture.sshHeld = true;
            state.selectHost("db");
            state.setSettingsField("host", "vps");
            verify(badge.visible);
            state.setSettingsField("host", "other");
            verify(!badge.visible);
        }

        // The page on show while the check fails, or made after it failed (its tool tip is
        // made only once there is a reason to tell).
        function test_failedBadgeSaysWhy_data() {
            return [{ "tag": "failing while shown", "madeAfter": false },
                    { "tag": "page made after the failure", "madeAfter": true }];
        }
        function test_failedBadgeSaysWhy(data) {
            let badge = findChild(page, "readinessBadge");
            fixture.sshReply = "refused";
            state.selectHost("vps");
            tryCompare(badge, "kind", "failed");
            if (data.madeAfter) {
                page = createTemporaryObject(pastePage, root, { "appState": state });
                badge = findChild(page, "readinessBadge");
                compare(badge.kind, "failed");
            }
            const reason = state.readinessByHost["vps"].message;
            verify(reason !== "");
            compare(badge.Accessible.description, reason);
            compare(badge.toolTip.text, reason);
            tryVerify(() => badge.width > 0);
            mouseMove(badge, badge.width / 2, badge.height / 2);
            tryVerify(() => badge.toolTip.visible);
            verify(findChild(page, "hostCard").Accessible.description.indexOf(reason) >= 0);
        }

        function test_longErrorWithSixCardsScrolls() {
            const uploads = [];
            for (let i = 0; i < 7; ++i)
                uploads.push({ "remotePath": "/home/dev/.ferrywick/vps/shot-" + i + ".png", "secondsAgo": 60 * i });
            fixture.storeUploads(uploads);
            state.showOutcome("Permission denied (publickey). The server refused every key the agent offered; "
                              + "check that your public key is in ~/.ssh/authorized_keys on the server and try again.",
                              false);
            // The window at its lowest.
            page.height = 560;
            tryVerify(() => page.contentHeight > page.height);
            verify(findChild(page, "statusError").visible);
            const cards = findChild(page, "recentCards");
            compare(cards.count, 6);
            const last = cards.itemAt(5);
            // Scrolled to the end, the last card lies fully inside the page, with its margin.
            page.contentY = page.contentHeight - page.height;
            const bottom = last.mapToItem(page, 0, last.height).y;
            verify(bottom <= page.height - 20, "last card ends at " + bottom + " of " + page.height);
            verify(last.mapToItem(page, 0, 0).y >= 0);
        }
    }
}
