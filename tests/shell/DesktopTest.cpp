#include "WindowManagerClose.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <xcb/xcb.h>

// The built program on the test's X display: one instance per user, the window
// coming back on a second launch and on a click on the tray icon.
class DesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY2(QGuiApplication::platformName() == "xcb", "needs an X display (DISPLAY)");
        QVERIFY(QFileInfo(ferrywickProgram()).isExecutable());
    }

    void init() {
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        QVERIFY(QDir(m_home->path()).mkpath("runtime"));
        QVERIFY(QFile::setPermissions(m_home->filePath("runtime"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    void cleanup() {
        for (QProcess* process : std::as_const(m_processes)) {
            process->kill();
            process->waitForFinished();
            delete process;
        }
        m_processes.clear();
        if (m_trayer) {
            m_trayer->kill();
            m_trayer->waitForFinished();
            m_trayer.reset();
        }
    }

    void aSecondLaunchRaisesTheFirst() {
        startTrayer();
        QProcess* first = launch();
        QTRY_VERIFY_WITH_TIMEOUT(!visibleMainWindows().isEmpty(), 20000);
        const QStringList windows = visibleMainWindows();
        QCOMPARE(windows.size(), 1);
        const quint32 window = windows.first().toUInt();

        // The user closes the window and works elsewhere.
        sendWindowManagerClose(window);
        QTRY_VERIFY(visibleMainWindows().isEmpty());
        QWindow elsewhere;
        elsewhere.resize(100, 100);
        elsewhere.show();
        QVERIFY(QTest::qWaitForWindowExposed(&elsewhere));
        elsewhere.requestActivate();
        QTRY_COMPARE(focusedWindow(), quint32(elsewhere.winId()));

        QProcess* second = launch();
        QVERIFY(hasEnded(second, 20000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);

        QCOMPARE(first->state(), QProcess::Running);
        // The window is made anew after a close (its scene is released), so it is found again by name.
        QTRY_COMPARE_WITH_TIMEOUT(visibleMainWindows().size(), 1, 10000);
        const quint32 back = waitForMainWindow().toUInt();
        QTRY_COMPARE(focusedWindow(), back);
    }

    void leftClickOnTheTrayIconShowsTheWindow() {
        const QString tray = startTrayer();

        launch();
        const quint32 window = waitForMainWindow().toUInt();
        QVERIFY(window != 0);
        sendWindowManagerClose(window);
        QTRY_VERIFY(visibleMainWindows().isEmpty());
        QVERIFY(trayIconSettles());

        xdotool({"mousemove", "--window", tray, "16", "16", "click", "1"});

        QTRY_COMPARE_WITH_TIMEOUT(visibleMainWindows().size(), 1, 10000);
    }

    // Without a tray the window is the program: closing it ends the process.
    void withoutATrayClosingQuits() {
        QProcess* process = launch();
        const quint32 window = waitForMainWindow().toUInt();
        QVERIFY(window != 0);
        sendWindowManagerClose(window);
        QVERIFY(hasEnded(process, 10000));
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(process->exitCode(), 0);
    }

    // A tray that comes after the start gets the icon, and closing hides again.
    void trayArrivingLaterTakesTheIcon() {
        QProcess* first = launch();
        const quint32 window = waitForMainWindow().toUInt();
        QVERIFY(window != 0);
        startTrayer();
        QVERIFY(trayIconSettles());
        sendWindowManagerClose(window);
        QTRY_VERIFY(visibleMainWindows().isEmpty());
        // Still there: a second launch brings the same window back.
        QProcess* second = launch();
        QVERIFY(hasEnded(second, 20000));
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(first->state(), QProcess::Running);
        QTRY_COMPARE_WITH_TIMEOUT(visibleMainWindows().size(), 1, 10000);
    }

    // A tray that goes away while the window is closed brings the window back, which is the
    // program from then on.
    void trayGoingAwayBringsTheWindowBack() {
        startTrayer();
        QProcess* process = launch();
        const quint32 window = waitForMainWindow().toUInt();
        QVERIFY(window != 0);
        sendWindowManagerClose(window);
        QTRY_VERIFY(visibleMainWindows().isEmpty());

        m_trayer->kill();
        m_trayer->waitForFinished();
        const quint32 back = waitForMainWindow().toUInt();
        QVERIFY(back != 0);
        QCOMPARE(process->state(), QProcess::Running);
        sendWindowManagerClose(back);
        QVERIFY(hasEnded(process, 10000));
        QCOMPARE(process->exitCode(), 0);
    }

    void ctrlQQuits_data() {
        QTest::addColumn<bool>("withTray");
        QTest::addRow("with a tray") << true;
        QTest::addRow("without a tray") << false;
    }
    void ctrlQQuits() {
        QFETCH(bool, withTray);
        if (withTray)
            startTrayer();
        QProcess* process = launch();
        const QString window = waitForMainWindow();
        QVERIFY(!window.isEmpty());
        // No window manager here: the focus is set directly, as one would.
        xdotool({"windowfocus", "--sync", window});
        QTRY_COMPARE(focusedWindow(), window.toUInt());
        xdotool({"key", "ctrl+q"});
        QVERIFY(hasEnded(process, 10000));
        QCOMPARE(process->exitCode(), 0);
    }

    // Another program takes the clipboard and never answers: the window keeps answering.
    void clipboardOwnerThatNeverAnswersFreezesNothing() {
        startTrayer();
        launch();
        const quint32 window = waitForMainWindow().toUInt();
        QVERIFY(window != 0);
        sendWindowManagerClose(window);
        QTRY_VERIFY(visibleMainWindows().isEmpty());

        xcb_connection_t* stalled = takeClipboardAndNeverAnswer();
        QElapsedTimer served;
        served.start();
        QProcess* second = launch();
        QTRY_COMPARE_WITH_TIMEOUT(visibleMainWindows().size(), 1, 10000);
        qInfo("window back %lld ms after the second launch started", served.elapsed());
        QVERIFY(hasEnded(second, 20000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        xcb_disconnect(stalled);
    }

private:
    // waitForFinished() answers false for a process that ended before it was called.
    static bool hasEnded(QProcess* process, int timeoutMs) {
        return process->state() == QProcess::NotRunning || process->waitForFinished(timeoutMs);
    }

    // A few lines of xcb: own CLIPBOARD on a connection whose events nobody ever reads.
    static xcb_connection_t* takeClipboardAndNeverAnswer() {
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        const xcb_window_t window = xcb_generate_id(connection);
        xcb_create_window(connection, 0, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(connection, window, atom("CLIPBOARD"), XCB_CURRENT_TIME);
        free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        return connection;
    }

    QString startTrayer() {
        m_trayer = std::make_unique<QProcess>();
        m_trayer->start("trayer",
                        {"--edge", "top", "--align", "left", "--widthtype", "pixel", "--width", "64",
                         "--heighttype", "pixel", "--height", "32", "--SetDockType", "false"});
        if (!m_trayer->waitForStarted())
            qFatal("trayer does not start");
        const auto trayShown = [] {
            return !xdotool({"search", "--onlyvisible", "--class", "trayer"}).isEmpty();
        };
        if (!QTest::qWaitFor(trayShown, 10000))
            qFatal("trayer shows no window");
        return xdotool({"search", "--onlyvisible", "--class", "trayer"}).split('\n').first();
    }

    // The icon is embedded once the tray holds a window of ours. While the tray takes it in, the
    // window is mapped, reparented and mapped again, so a sighting can be followed by a moment
    // without one: the icon counts as there once it has been seen on every poll for 300 ms.
    static bool trayIconSettles() {
        QElapsedTimer seen;
        return QTest::qWaitFor(
            [&] {
                if (xdotool({"search", "--onlyvisible", "--classname", "ferrywick"}).isEmpty())
                    seen.invalidate();
                else if (!seen.isValid())
                    seen.start();
                return seen.isValid() && seen.elapsed() >= 300;
            },
            15000);
    }

    static QString ferrywickProgram() { return QStringLiteral(FERRYWICK_PROGRAM); }

    QProcess* launch() {
        auto* process = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_home->path());
        env.insert("XDG_RUNTIME_DIR", m_home->filePath("runtime"));
        env.insert("XDG_CONFIG_HOME", m_home->filePath("config"));
        env.insert("XDG_CACHE_HOME", m_home->filePath("cache"));
        env.insert("XDG_STATE_HOME", m_home->filePath("state"));
        env.insert("XDG_DATA_HOME", m_home->filePath("data"));
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(ferrywickProgram(), {});
        m_processes.append(process);
        return process;
    }

    static xcb_connection_t* connection() {
        return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    }

    static xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection(), xcb_intern_atom(connection(), 0, strlen(name), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return result;
    }

    static QString xdotool(const QStringList& arguments) {
        QProcess process;
        process.start("xdotool", arguments);
        process.waitForFinished();
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

    // The first main window that shows within the time, or an empty string.
    static QString waitForMainWindow(int timeoutMs = 20000) {
        QStringList windows;
        // The caller checks the answer: an empty string when none showed in time.
        (void)QTest::qWaitFor(
            [&] {
                windows = visibleMainWindows();
                return !windows.isEmpty();
            },
            timeoutMs);
        return windows.value(0);
    }

    static QStringList visibleMainWindows() {
        const QString out = xdotool({"search", "--onlyvisible", "--name", "^Ferrywick$"});
        return out.isEmpty() ? QStringList() : out.split('\n');
    }

    static quint32 focusedWindow() {
        xcb_get_input_focus_reply_t* reply =
            xcb_get_input_focus_reply(connection(), xcb_get_input_focus(connection()), nullptr);
        const quint32 result = reply ? reply->focus : 0;
        free(reply);
        return result;
    }

    std::unique_ptr<QTemporaryDir> m_home;
    QList<QProcess*> m_processes;
    std::unique_ptr<QProcess> m_trayer;
};

QTEST_MAIN(DesktopTest)
#include "DesktopTest.moc"
