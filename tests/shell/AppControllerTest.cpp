/*
 * Drives a whole controller with its real QML window through launch, closing, tray changes,
 * uploads and shortcuts, and checks what a user would notice. Each test builds its own
 * ControllerUnderTest, sets the fixture's switches such as trayPresent or showNotifications, and
 * then calls launch(). From there it acts through the window, the tray menu or the pasteboard, and
 * reads results from the window, the shared AppState, the recorded notifier calls or the tray
 * picture. Tests that upload also start an SshServer first and wait until the state is on before
 * they copy an image.
 */
#include "AppController.h"
#include "MenuBarContent.h"
#include "MenuBarIcon.h"
#include "SymbolIcon.h"
#include "TestImages.h"

#include "ControllerUnderTest.h"
#include "ShellFixture.h"
#include "SshServer.h"

#include <QBuffer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QtTest>

class AppControllerTest : public QObject {
    Q_OBJECT

private slots:
    void launchShowsTheCentredWindowWithinTheScreen() {
        ControllerUnderTest c;
        c.launch("WindowRoot.qml");
        QQuickWindow* window = c.window();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // 640 x 640, shrinking to 560 high, never larger than the screen's free area (the
        // offscreen screen is 800 x 600; a second run at QT_SCALE_FACTOR=2 halves it).
        const QSize area = window->screen()->availableGeometry().size();
        // On a free area of 800 x 600 this expects 640 x 600, with a minimum of 640 x 560; on 400
        // x 300 both shrink to 400 x 300.
        QCOMPARE(window->size(), QSize(640, 640).boundedTo(area));
        QCOMPARE(window->minimumSize(), QSize(640, 560).boundedTo(area));
        QCOMPARE(window->maximumSize().width(), qMin(640, area.width()));
        // Only the width is held at its starting value; the height may be stretched past 640.
        QVERIFY(window->maximumSize().height() > 640);
        QCOMPARE(window->title(), "Ferrywick");
        // manhattanLength() adds the horizontal and vertical distances, so the limit of 2 leaves
        // room for whole-pixel rounding in both centres.
        const QPoint offCentre = window->geometry().center() - window->screen()->availableGeometry().center();
        QVERIFY2(offCentre.manhattanLength() <= 2, "the window is not centred");

        QObject* root = c.window();
        QVERIFY(root);
        QCOMPARE(root->property("version").toString(), QStringLiteral(FERRYWICK_VERSION));
        QCOMPARE(root->property("page").toString(), "paste");
        QCOMPARE(root->property("canCheck").toBool(), c.controller->updater().canCheckForUpdates());
    }

    // A closed window gives its scene and engine back; opening builds them anew from the state.
    void closedWindowIsReleasedAndComesBackAsItWas() {
        ControllerUnderTest c;
        c.launch("WindowRoot.qml");
        c.controller->state().setSelectedPage(AppPage::hosts);
        for (int round = 0; round < 10; ++round) {
            // QPointer turns null when the window is deleted, which is how the release is seen
            // below. Each round has to fetch the pointer again, since reopening makes a new
            // window.
            QPointer<QQuickWindow> window = c.window();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            // The window moves a little further every round, so a reopened window that was merely
            // centred again would fail the position check.
            window->setPosition(window->position() + QPoint(3, 2));
            const QPoint position = window->position();
            window->close();
            QVERIFY(!window->isVisible());
            // close() hides the window at once, but its deletion comes later, so the event loop
            // has to run here.
            QTRY_VERIFY(!window);
            QCOMPARE(c.controller->mainWindow(), nullptr);

            findItem(*c.controller->menu(), "Open Ferrywick...")->trigger();
            QVERIFY(c.window() && c.window()->isVisible());
            QCOMPARE(c.window()->position(), position);
            QCOMPARE(c.window()->property("page").toString(), "hosts");
        }
    }

    // The window is shown again before control returns to the event loop, so a release begun by
    // close() must be given up. processEvents() then gives queued work its turn, and the same
    // window object has to survive it.
    void windowOpenedAgainBeforeItsReleaseIsKept() {
        ControllerUnderTest c;
        c.launch("WindowRoot.qml");
        QPointer<QQuickWindow> window = c.window();
        window->close();
        c.controller->showMainWindow();
        QCoreApplication::processEvents();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(c.controller->mainWindow(), window.data());
    }

    // Without a tray nothing could bring the window back, so closing it ends the program; a
    // tray that comes later makes closing hide again.
    void closingWithoutATrayQuits() {
        ControllerUnderTest c;
        c.trayPresent = false;
        c.launch("WindowRoot.qml");
        QSignalSpy quitRequests(c.controller.get(), &AppController::quitRequested);
        QQuickWindow* window = c.window();

        window->close();
        QCOMPARE(quitRequests.count(), 1);

        c.trayPresent = true;
        // trayChanged() is not called after the flip, so this passes only if the tray's presence
        // is looked up at the moment of closing. The count staying at 1 shows that the second
        // close asked for no further quit.
        window->close();
        QVERIFY(!window->isVisible());
        QCOMPARE(quitRequests.count(), 1);
    }

    // The tray is made after the window's first frame; a close that comes sooner makes it at
    // once and hides the window rather than ending the program.
    void closingBeforeTheFirstFrameHides() {
        ControllerUnderTest c;
        // Without this, launch would wait for the tray, and the moment before the icon exists
        // could not be tested.
        c.waitForTray = false;
        c.launch("WindowRoot.qml");
        QSignalSpy quitRequests(c.controller.get(), &AppController::quitRequested);
        QCOMPARE(c.controller->trayIcon(), nullptr);

        c.window()->close();
        QVERIFY(c.controller->trayIcon());
        QVERIFY(c.controller->trayIcon()->isVisible());
        QCOMPARE(quitRequests.count(), 0);
        QTRY_COMPARE(c.controller->mainWindow(), nullptr);
    }

    // A tray that goes while the window is closed brings it back; while it shows, a tray coming
    // or going changes nothing.
    void trayGoingAwayBringsTheClosedWindowBack() {
        ControllerUnderTest c;
        c.launch("WindowRoot.qml");
        QVERIFY(c.trayChanged);
        c.window()->close();
        QTRY_COMPARE(c.controller->mainWindow(), nullptr);

        c.trayPresent = false;
        c.trayChanged();
        QPointer<QQuickWindow> window = c.window();
        QVERIFY(window && window->isVisible());
        c.trayChanged();
        QCOMPARE(c.window(), window.data());

        c.trayPresent = true;
        c.trayChanged();
        QVERIFY(window->isVisible());
        window->close();
        QVERIFY(!window->isVisible());
        c.trayChanged();
        // By now the closed window may be merely hidden or already deleted; both are right, as
        // long as the tray call has not brought it back.
        QVERIFY(!window || !window->isVisible());
    }

    // With the window closed a failure always notifies; a success only when the settings ask.
    void uploadsNotify() {
        SshServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        ControllerUnderTest c;
        c.showNotifications = true;
        c.launch("WindowRoot.qml", &server);
        AppState& state = c.controller->state();
        state.setOn(true);
        QTRY_VERIFY_WITH_TIMEOUT(state.isOn(), 30000);
        c.window()->close();

        c.pasteboard->copyPng(pngBytes(Qt::blue));
        QTRY_VERIFY_WITH_TIMEOUT(state.lastUpload().has_value(), 30000);
        QCOMPARE(c.notifier->calls.size(), 1);
        QCOMPARE(c.notifier->calls.first().body, state.lastUpload()->remotePath);
        QCOMPARE(c.notifier->calls.first().summary, state.statusText());

        // A folder the server cannot create: the next upload fails.
        state.setSettingsField(QStringLiteral("remoteDir"), QStringLiteral("/proc/ferrywick-test"));
        QTRY_VERIFY_WITH_TIMEOUT(state.isOn() && !state.isConnecting(), 30000);
        // The spy must exist before the copy, so that a quick failure is not missed.
        QSignalSpy failures(&state, &AppState::uploadFailed);
        c.pasteboard->copyPng(pngBytes(Qt::red));
        QVERIFY(failures.wait(30000));
        QCOMPARE(c.notifier->calls.size(), 2);
        QCOMPARE(state.statusKind(), StatusKind::error);
        const RecordingNotifier::Call failure{QStringLiteral("Upload failed"), state.statusText(),
                                              QStringLiteral("upload-failure")};
        QCOMPARE(c.notifier->calls.last(), failure);

        // In sight the window's own status line tells.
        c.controller->showMainWindow();
        // The spy already holds the first failure, but wait() returns only on a new one. The
        // notifier count staying at 2 therefore belongs to this third copy.
        c.pasteboard->copyPng(pngBytes(Qt::green));
        QVERIFY(failures.wait(30000));
        QCOMPARE(c.notifier->calls.size(), 2);
    }

    // showNotifications keeps the fixture's default here. The count is read at the same point
    // where uploadsNotify already finds its call recorded, so an unwanted notification would show
    // up.
    void successIsQuietUnlessAsked() {
        SshServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        ControllerUnderTest c;
        c.launch("WindowRoot.qml", &server);
        AppState& state = c.controller->state();
        state.setOn(true);
        QTRY_VERIFY_WITH_TIMEOUT(state.isOn(), 30000);
        c.window()->close();
        c.pasteboard->copyPng(pngBytes(Qt::blue));
        QTRY_VERIFY_WITH_TIMEOUT(state.lastUpload().has_value(), 30000);
        QVERIFY(c.notifier->calls.isEmpty());
    }

    void ctrlQQuits_data() {
        QTest::addColumn<bool>("trayPresent");
        QTest::addRow("with a tray") << true;
        QTest::addRow("without a tray") << false;
    }
    // Both rows expect one quit request: unlike closing the window, the shortcut quits even when a
    // tray is there. The window must be active first, or the key press may not reach the shortcut.
    void ctrlQQuits() {
        QFETCH(bool, trayPresent);
        ControllerUnderTest c;
        c.trayPresent = trayPresent;
        c.launch("WindowRoot.qml");
        QVERIFY(QTest::qWaitForWindowActive(c.window()));
        QSignalSpy quitRequests(c.controller.get(), &AppController::quitRequested);
        QTest::keyClick(c.window(), Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(quitRequests.count(), 1);
    }

    void ctrlCommaShowsSettingsAndClosesThePanel() {
        ControllerUnderTest c;
        c.launch("WindowRoot.qml");
        QQuickWindow* window = c.window();
        QVERIFY(QTest::qWaitForWindowActive(window));
        AppState& state = c.controller->state();
        // A panel has to be open beforehand, otherwise the final check for nullopt would prove
        // nothing.
        state.setActivePanel(ActivePanel{ActivePanel::Kind::editHost, QStringLiteral("alpha")});

        QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);

        QCOMPARE(state.selectedPage(), AppPage::settings);
        QCOMPARE(state.activePanel(), std::nullopt);
    }

    // The panel is set while the window is closed, so the menu item has to show the window, change
    // the page and clear the panel in one go.
    void settingsItemShowsTheHiddenWindowOnItsSettingsPage() {
        ControllerUnderTest c;
        c.launch("WindowRoot.qml");
        c.window()->close();
        c.controller->state().setActivePanel(ActivePanel{ActivePanel::Kind::hostPicker, {}});

        findItem(*c.controller->menu(), "Settings...")->trigger();

        QVERIFY(c.window()->isVisible());
        QCOMPARE(c.controller->state().selectedPage(), AppPage::settings);
        QCOMPARE(c.controller->state().activePanel(), std::nullopt);
    }

    void trayIconFollowsPasteModeAndPulsesAfterAnUpload() {
        QVERIFY(SymbolIcon::fontAvailable());
        SshServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        ControllerUnderTest c;
        c.launch("WindowRoot.qml", &server);
        AppState& state = c.controller->state();
        const QImage off = c.trayPixels();
        QVERIFY(solidColour(off).isValid());
        QVERIFY(solidColour(off).rgb() != MenuBarIcon::onColor().rgb());

        state.setOn(true);
        QVERIFY(state.isConnecting());
        const QImage connecting = c.trayPixels();
        // The picture differs while its colour stays the same, so connecting is told apart by
        // shape, not by colour.
        QVERIFY(connecting != off);
        QCOMPARE(solidColour(connecting), solidColour(off));

        QTRY_VERIFY_WITH_TIMEOUT(state.isOn(), 30000);
        QCOMPARE(solidColour(c.trayPixels()).rgb(), MenuBarIcon::onColor().rgb());

        QImage duringPulse;
        // The pulse is short and polling could miss it, so the picture is taken inside the signal
        // handler while the flag is still set. The flag's change back to false is ignored, which
        // keeps the pulsing picture for the checks below.
        connect(&state, &AppState::menuBarPulsingChanged, this, [&] {
            if (state.menuBarPulsing())
                duringPulse = c.trayPixels();
        });
        c.pasteboard->copyPng(pngBytes(Qt::blue));
        QTRY_VERIFY_WITH_TIMEOUT(!duringPulse.isNull(), 30000);
        QCOMPARE(solidColour(duringPulse).rgb(), MenuBarIcon::onPulseColor().rgb());
        QTRY_VERIFY_WITH_TIMEOUT(!state.menuBarPulsing(), 5000);
        QCOMPARE(solidColour(c.trayPixels()).rgb(), MenuBarIcon::onColor().rgb());
    }
};

// Runs the class from a plain function instead of a generated main(), and creates no application
// object, so the caller must have one. The result is 0 when every test passes.
int runAppControllerTest(int argc, char** argv) {
    AppControllerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "AppControllerTest.moc"
