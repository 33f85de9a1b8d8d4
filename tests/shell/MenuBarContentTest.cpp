/*
 * Checks the tray menu by the texts, enabled states and check marks of its actions, and by what
 * triggering them does to the state, the clipboard and the signals. Most tests start a
 * StateUnderTest, build a MenuBarContent on its state and updater, then look items up by their
 * text. The last test turns paste mode on against an SshServer instead, because StateUnderTest's
 * ssh programs fail. Checks made straight after a trigger demand an immediate update; the QTRY
 * ones let the event loop run first.
 */
#include "MenuBarContent.h"
#include "TestImages.h"
#include "Text.h"

#include "ShellFixture.h"
#include "SshServer.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

namespace {

// Owns everything a menu needs. AppState receives plain pointers to the fakes, so these are
// declared before state and updater and outlive them. Both stay null until start() has run, and a
// menu has to be declared after this object so that it goes first.
struct StateUnderTest {
    QTemporaryDir dir;
    MemoryPreferencesStore preferences;
    FakePasteboard pasteboard;
    FakeLoginItemService loginItems;
    int checkingShown = 0;
    std::unique_ptr<AppState> state;
    std::unique_ptr<Updater> updater;

    QString configPath() const { return dir.filePath(QStringLiteral("ssh_config")); }

    // The ssh programs fail at once: no test here may reach a server by accident.
    void start(const QStringList& hosts, const QString& chosenHost = {},
               const QList<LastUpload>& history = {},
               const QUrl& feed = QUrl(QStringLiteral("http://127.0.0.1:9/feed.json"))) {
        // Config, settings and history are all stored before AppState is made, since the tests
        // expect the menu to show them without a reload.
        QVERIFY(writeSshConfig(configPath(), hosts));
        Settings settings = Settings::defaults();
        settings.host = chosenHost;
        settings.save(preferences);
        // With no history the key stays unset, as on a first run, instead of holding an empty
        // list.
        if (!history.isEmpty())
            preferences.setData(QStringLiteral("Ferrywick.recentUploads.v1"),
                                LastUpload::listToJson(history));

        AppState::Collaborators collaborators;
        collaborators.preferences = &preferences;
        collaborators.pasteboard = &pasteboard;
        collaborators.loginItems = &loginItems;
        collaborators.uploader =
            std::make_unique<SSHUploader>(QStringLiteral("/bin/false"), QStringLiteral("/bin/false"));
        collaborators.sshConfigPath = configPath();
        state = std::make_unique<AppState>(std::move(collaborators));
        state->start();
        updater = makeQuietUpdater(preferences, feed, &checkingShown);
    }
};

// Each call makes a new id, so entries with equal paths still differ. The time lies in the past:
// 10 minutes ago is addSecs(-600).
LastUpload upload(const QString& remotePath, int minutesAgo) {
    return {QUuid::createUuid(), QStringLiteral("local.png"), remotePath, QStringLiteral("alpha"),
            QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo)};
}

} // namespace

class MenuBarContentTest : public QObject {
    Q_OBJECT

private slots:
    // The rows expect the last path component that is not empty, less one leading "screenshot-".
    // In "/srv//shots/screenshot-a.png//" the trailing slashes are passed over, "screenshot-a.png"
    // is picked and "a.png" remains.
    void compactFilename_data() {
        QTest::addColumn<QString>("remotePath");
        QTest::addColumn<QString>("shown");
        QTest::addRow("screenshot prefix removed") << "/home/u/.ferrywick/screenshot-morning.png"
                                                   << "morning.png";
        QTest::addRow("other names kept") << "/home/u/.ferrywick/notes.txt"
                                          << "notes.txt";
        QTest::addRow("prefix only at the start") << "/srv/my-screenshot-1.png"
                                                  << "my-screenshot-1.png";
        QTest::addRow("trailing and doubled slashes") << "/srv//shots/screenshot-a.png//"
                                                      << "a.png";
        QTest::addRow("bare name") << "screenshot-b.png"
                                   << "b.png";
        QTest::addRow("the prefix alone leaves nothing") << "/srv/screenshot-"
                                                         << "";
        // There is no component to pick here, so the input comes back whole.
        QTest::addRow("only slashes stay as they are") << "///"
                                                       << "///";
        QTest::addRow("empty stays empty") << ""
                                           << "";
        QTest::addRow("prefix is case-sensitive") << "/srv/Screenshot-c.png"
                                                  << "Screenshot-c.png";
    }
    void compactFilename() {
        QFETCH(QString, remotePath);
        QFETCH(QString, shown);
        QCOMPARE(Text::compactFilename(remotePath), shown);
    }

    void wholeMenuWithNothingChosen() {
        StateUnderTest s;
        s.start({});
        MenuBarContent menu(*s.state, s.updater.get());

        // A dash stands for a separator. The list is compared whole, so an added, missing or moved
        // item fails the test.
        const QStringList expected = {
            "Ferrywick is off",     "Turn On", "-", "Choose Host", "-", "Open Ferrywick...", "Settings...",
            "Check for Updates...", "Quit"};
        QCOMPARE(visibleTexts(menu), expected);
        // The status line is a label: it carries an icon but cannot be clicked.
        QAction* status = findItem(menu, "Ferrywick is off");
        QVERIFY(!status->isEnabled());
        QVERIFY(!status->icon().isNull());
        QAction* toggle = findItem(menu, "Turn On");
        QVERIFY(!toggle->isEnabled());
        QVERIFY(!toggle->isChecked());
        // Covers the top level only; the actions of the host submenu are not visited.
        for (QAction* action : menu.actions())
            QVERIFY2(action->shortcut().isEmpty(), qPrintable(action->text()));
    }

    // The config holds only "alpha". Text that trims to nothing, such as " \n\t", counts as no
    // host, while a host the config does not list is enough to enable the toggle.
    void toggleEnabledOnceAHostIsChosen_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("enabled");
        QTest::addRow("no host") << "" << false;
        QTest::addRow("white space only") << " \n\t" << false;
        QTest::addRow("a host") << "alpha" << true;
        QTest::addRow("a host not in the config") << "elsewhere" << true;
    }
    void toggleEnabledOnceAHostIsChosen() {
        QFETCH(QString, chosen);
        QFETCH(bool, enabled);
        StateUnderTest s;
        s.start({"alpha"}, chosen);
        MenuBarContent menu(*s.state, s.updater.get());
        QCOMPARE(findItem(menu, "Turn On")->isEnabled(), enabled);
    }

    // The title is the chosen host, trimmed, or "Choose Host" when there is none. An empty
    // "checked" means that no item may carry the mark, as for "gamma", which becomes the title
    // although no item matches it.
    void hostSubmenu_data() {
        QTest::addColumn<QStringList>("hosts");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("checked");

        // Ends the submenu in every row, whether hosts or the placeholder come before it.
        const QStringList tail = {"-", "Reload SSH Config", "Add SSH Connection..."};
        QTest::addRow("empty config")
            << QStringList() << ""
            << "Choose Host" << QStringList{"No SSH config hosts found"} + tail << "";
        QTest::addRow("empty config, host chosen")
            << QStringList() << "typed.example"
            << "typed.example" << QStringList{"No SSH config hosts found"} + tail << "";
        QTest::addRow("one item per host") << QStringList{"alpha", "zeta"} << ""
                                           << "Choose Host" << QStringList{"alpha", "zeta"} + tail << "";
        QTest::addRow("chosen host checked") << QStringList{"alpha", "beta"} << "beta"
                                             << "beta" << QStringList{"alpha", "beta"} + tail << "beta";
        QTest::addRow("chosen host compared trimmed")
            << QStringList{"alpha", "beta"} << "  beta\n"
            << "beta" << QStringList{"alpha", "beta"} + tail << "beta";
        QTest::addRow("chosen host not in config") << QStringList{"alpha", "beta"} << "gamma"
                                                   << "gamma" << QStringList{"alpha", "beta"} + tail << "";
    }
    void hostSubmenu() {
        QFETCH(QStringList, hosts);
        QFETCH(QString, chosen);
        QFETCH(QString, title);
        QFETCH(QStringList, items);
        QFETCH(QString, checked);
        StateUnderTest s;
        s.start(hosts, chosen);
        MenuBarContent menu(*s.state, s.updater.get());

        // Found by its submenu and not by its text, because the text changes with the chosen host.
        QAction* hostItem = findItemWithMenu(menu);
        QVERIFY(hostItem);
        QCOMPARE(hostItem->text(), title);
        QVERIFY(hostItem->isEnabled());
        QVERIFY(!hostItem->icon().isNull());
        const QMenu& submenu = *hostItem->menu();
        QCOMPARE(visibleTexts(submenu), items);
        for (QAction* action : submenu.actions()) {
            if (action->isSeparator())
                continue;
            // The placeholder is the one item that must be disabled; the reload and add items stay
            // usable even with an empty config.
            const bool noHosts = action->text() == "No SSH config hosts found";
            QCOMPARE(action->isEnabled(), !noHosts);
            // The same test covers the reload and add items, which must never be checked.
            QCOMPARE(action->isChecked(), !checked.isEmpty() && action->text() == checked);
        }
    }

    void choosingAHostMovesTheCheckMark() {
        StateUnderTest s;
        s.start({"alpha", "beta"}, "alpha");
        MenuBarContent menu(*s.state, s.updater.get());
        // The reference is used again after the trigger, so the submenu object has to survive a
        // change of host.
        QMenu& submenu = *findItemWithMenu(menu)->menu();

        findItem(submenu, "beta")->trigger();

        QCOMPARE(s.state->settings().host, "beta");
        QCOMPARE(findItemWithMenu(menu)->text(), "beta");
        // The items are looked up anew, because a pointer taken before the trigger could be stale
        // if the menu rebuilt them.
        QVERIFY(findItem(submenu, "beta")->isChecked());
        QVERIFY(!findItem(submenu, "alpha")->isChecked());
    }

    void reloadReadsTheConfigAgain() {
        StateUnderTest s;
        s.start({});
        MenuBarContent menu(*s.state, s.updater.get());
        QMenu& submenu = *findItemWithMenu(menu)->menu();
        QVERIFY(findItem(submenu, "No SSH config hosts found"));

        // Changes the file alone; the trigger that follows is what must bring the new hosts into
        // the menu. The comparison does not wait, so the reload has to finish within the trigger.
        QVERIFY(writeSshConfig(s.configPath(), {"alpha", "beta"}));
        findItem(submenu, "Reload SSH Config")->trigger();

        QCOMPARE(visibleTexts(submenu),
                 (QStringList{"alpha", "beta", "-", "Reload SSH Config", "Add SSH Connection..."}));
        // Reloading again while host items exist must not leave stale ones behind.
        QVERIFY(writeSshConfig(s.configPath(), {"gamma"}));
        findItem(submenu, "Reload SSH Config")->trigger();
        QCOMPARE(visibleTexts(submenu),
                 (QStringList{"gamma", "-", "Reload SSH Config", "Add SSH Connection..."}));
    }

    // The editor lives in the main window, so the item has to do two things: ask for the window
    // once, and set the page and the panel in the state.
    void addSSHConnectionOpensTheHostEditor() {
        StateUnderTest s;
        s.start({"alpha"});
        MenuBarContent menu(*s.state, s.updater.get());
        QSignalSpy windowRequests(&menu, &MenuBarContent::showMainWindowRequested);

        findItem(*findItemWithMenu(menu)->menu(), "Add SSH Connection...")->trigger();

        QCOMPARE(windowRequests.count(), 1);
        QCOMPARE(s.state->selectedPage(), AppPage::hosts);
        QCOMPARE(s.state->activePanel(), std::optional(ActivePanel{ActivePanel::Kind::addHost, {}}));
    }

    // The menu only emits signals and leaves the acting to its owner, which is why "Quit" can be
    // triggered inside a test. The counts are read after all three triggers, so they also show
    // that no item sends another's request as well.
    void windowItemsAskTheApplication() {
        StateUnderTest s;
        s.start({});
        MenuBarContent menu(*s.state, s.updater.get());
        QSignalSpy windowRequests(&menu, &MenuBarContent::showMainWindowRequested);
        QSignalSpy settingsRequests(&menu, &MenuBarContent::showSettingsRequested);
        QSignalSpy quitRequests(&menu, &MenuBarContent::quitRequested);

        findItem(menu, "Open Ferrywick...")->trigger();
        findItem(menu, "Settings...")->trigger();
        findItem(menu, "Quit")->trigger();

        QCOMPARE(windowRequests.count(), 1);
        QCOMPARE(settingsRequests.count(), 1);
        QCOMPARE(quitRequests.count(), 1);
    }

    void lastUploadItems_data() {
        QTest::addColumn<QList<LastUpload>>("history");
        QTest::addColumn<QString>("caption");
        QTest::addRow("no history") << QList<LastUpload>() << "";
        // The newer entry stands second in the list, so showing the first one would fail.
        QTest::addRow("newest entry shown")
            << QList{upload("/r/screenshot-old.png", 10), upload("/r/screenshot-morning.png", 1)}
            << "morning.png";
        // Qt takes a single & in an action's text as the mark of a shortcut letter, so it has to
        // be doubled to appear. The caption here is the raw text of the action.
        QTest::addRow("ampersand shown as typed") << QList{upload("/r/tom&jerry.png", 1)} << "tom&&jerry.png";
    }
    void lastUploadItems() {
        QFETCH(QList<LastUpload>, history);
        QFETCH(QString, caption);
        StateUnderTest s;
        s.start({}, {}, history);
        MenuBarContent menu(*s.state, s.updater.get());

        const QStringList texts = visibleTexts(menu);
        if (caption.isEmpty()) {
            QVERIFY(!texts.contains("Copy Last Path"));
            // The separator must follow the host item directly. The search starts at the host item
            // to skip the earlier separator: with "Choose Host" at 3 it finds the one at 4, which
            // equals 3 + 1.
            QCOMPARE(texts.indexOf("Choose Host") + 1, texts.indexOf("-", texts.indexOf("Choose Host")));
            return;
        }
        // With a history two items slip in between: the host item at 3, the copy item at 4, its
        // caption at 5 and the separator at 6.
        const qsizetype copy = texts.indexOf("Copy Last Path");
        QCOMPARE(copy, texts.indexOf("Choose Host") + 1);
        QCOMPARE(texts.value(copy + 1), caption);
        QCOMPARE(texts.value(copy + 2), "-");
        QVERIFY(findItem(menu, "Copy Last Path")->isEnabled());
        // The caption only tells which path would be copied; it is not a second way to copy it.
        QVERIFY(!findItem(menu, caption)->isEnabled());
    }

    void copyLastPathPutsThePathOnTheClipboard() {
        StateUnderTest s;
        s.start({}, {}, {upload("/r/screenshot-morning.png", 1)});
        MenuBarContent menu(*s.state, s.updater.get());

        findItem(menu, "Copy Last Path")->trigger();

        // The full remote path is copied, not the shortened name that the menu shows.
        QCOMPARE(s.pasteboard.text, "/r/screenshot-morning.png");
    }

    void checkForUpdatesDisabledWhileACheckRuns() {
        // A feed server that takes the request and never answers keeps the check running.
        QTcpServer silentFeed;
        // Listening comes first, because the system picks the port and the feed address needs it.
        // Declared before the state, the server also outlives the updater that connects to it.
        QVERIFY(silentFeed.listen(QHostAddress::LocalHost));
        StateUnderTest s;
        s.start({}, {}, {},
                QUrl(QStringLiteral("http://127.0.0.1:%1/feed.json").arg(silentFeed.serverPort())));
        MenuBarContent menu(*s.state, s.updater.get());
        // The pointer is kept through the whole test, so the menu has to switch this same action
        // on and off and not replace it.
        QAction* check = findItem(menu, "Check for Updates...");
        // The updater may need the event loop before it is ready, and a trigger on a disabled
        // action would do nothing.
        QTRY_VERIFY(s.updater->canCheckForUpdates());
        QVERIFY(check->isEnabled());

        check->trigger();

        // Read without waiting: the notice that a check is running has to come within the trigger.
        QCOMPARE(s.checkingShown, 1);
        QTRY_VERIFY(!s.updater->canCheckForUpdates());
        QVERIFY(!check->isEnabled());
    }

    // Goes through one whole session: off, connecting, on, an upload, and off again. The
    // collaborators are set up by hand to use the server's own ssh and scp wrappers. The server
    // and the fakes are declared before the state, and the menu after it, so that each goes away
    // before what it points to.
    void followsPasteModeFromOffThroughConnectingToOn() {
        SshServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        QTemporaryDir dir;
        MemoryPreferencesStore preferences;
        FakePasteboard pasteboard;
        FakeLoginItemService loginItems;
        Settings settings = Settings::defaults();
        settings.host = server.hostAlias();
        settings.save(preferences);
        AppState::Collaborators collaborators;
        collaborators.preferences = &preferences;
        collaborators.pasteboard = &pasteboard;
        collaborators.loginItems = &loginItems;
        collaborators.uploader = std::make_unique<SSHUploader>(server.sshWrapper(), server.scpWrapper());
        collaborators.sshConfigPath = server.configPath();
        AppState state(std::move(collaborators));
        state.start();
        // Made without an updater, which this test has no use for.
        MenuBarContent menu(state);
        QAction* hostItem = findItemWithMenu(menu);
        QCOMPARE(hostItem->text(), server.hostAlias());
        QVERIFY(findItem(*hostItem->menu(), server.hostAlias())->isChecked());
        QVERIFY(!findItem(menu, "Copy Last Path"));

        findItem(menu, "Turn On")->trigger();

        // No event loop has run since the trigger, so the connecting state must show at once. The
        // toggle keeps the text "Turn On" but is disabled, which rules out a second start
        // meanwhile.
        QAction* status = findItem(menu, "Connecting...");
        QVERIFY(status);
        QAction* toggle = findItem(menu, "Turn On");
        QVERIFY(toggle);
        QVERIFY(!toggle->isEnabled());
        QVERIFY(!toggle->isChecked());

        // findItem() gives null while no item has the text, so this polls until the status
        // changes. The toggle is then looked up again under its new text.
        QTRY_VERIFY_WITH_TIMEOUT(findItem(menu, "Ferrywick is on"), 30000);
        toggle = findItem(menu, "Turn Off");
        QVERIFY(toggle);
        QVERIFY(toggle->isEnabled());
        QVERIFY(toggle->isChecked());

        // An image on the clipboard is uploaded, and only then can its path be copied again.
        pasteboard.copyPng(pngBytes(Qt::blue));
        QTRY_VERIFY_WITH_TIMEOUT(findItem(menu, "Copy Last Path"), 30000);
        // The copy item appears only with a last upload, so the optional holds a value here.
        const QString remotePath = state.lastUpload()->remotePath;
        QCOMPARE(visibleTexts(menu).value(visibleTexts(menu).indexOf("Copy Last Path") + 1),
                 Text::compactFilename(remotePath));

        findItem(menu, "Turn Off")->trigger();
        // Turning off is given time to finish; the toggle must then be ready for another start,
        // since the host is still chosen.
        QTRY_VERIFY(findItem(menu, "Ferrywick is off"));
        toggle = findItem(menu, "Turn On");
        QVERIFY(toggle->isEnabled());
        QVERIFY(!toggle->isChecked());
    }
};

// Runs the tests on the caller's arguments and returns QtTest's result, which is 0 when all
// passed. It creates no application object; menus are widgets, so the caller needs a QApplication
// before this.
int runMenuBarContentTest(int argc, char** argv) {
    MenuBarContentTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "MenuBarContentTest.moc"
