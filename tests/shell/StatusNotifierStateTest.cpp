#include "ControllerUnderTest.h"
#include "MenuBarIcon.h"
#include "StatusNotifierPanel.h"
#include "SymbolIcon.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QProcess>
#include <QScopeGuard>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <unistd.h>
#include <vector>

// The tray icon per paste-mode state as a panel that speaks StatusNotifierItem sees it: the
// program's controller in this process, paste mode against the real sshd, the icon read over a
// private session bus.
//
// The panel (the watcher) is this program run again with --panel: Qt asks the watcher while it
// makes the icon and waits for the answer, which a watcher on this process's own event loop
// could never give.

namespace {

const char* const onPrivateBus = "FERRYWICK_TEST_ON_PRIVATE_BUS";
const QString itemLine = QStringLiteral("item ");

int runPanel(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    StatusNotifierWatcher watcher;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                            QDBusConnection::ExportAllContents) ||
        !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")))
        return 1;
    QObject::connect(&watcher, &StatusNotifierWatcher::StatusNotifierItemRegistered, &watcher, [&watcher] {
        std::printf("item %s %s\n", qPrintable(watcher.itemService), qPrintable(watcher.itemPath));
        std::fflush(stdout);
    });
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

} // namespace

class StatusNotifierStateTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY2(QGuiApplication::platformName() == "xcb", "needs an X display (DISPLAY)");
        QVERIFY(SymbolIcon::fontAvailable());
        m_panel.setProgram(QCoreApplication::applicationFilePath());
        m_panel.setArguments({QStringLiteral("--panel")});
        m_panel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_panel.start();
        QVERIFY(m_panel.waitForStarted());
        QCOMPARE(readPanelLine(), QStringLiteral("ready"));
        m_host = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("host"));
        QVERIFY(m_host.isConnected());
    }

    void cleanupTestCase() {
        m_panel.kill();
        m_panel.waitForFinished();
    }

    void iconFollowsPasteMode() {
        SshServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        ControllerUnderTest c;
        c.desktopTray = true;
        c.launch("WindowRoot.qml", &server);
        const QString registered = readPanelLine();
        QVERIFY2(registered.startsWith(itemLine), qPrintable(registered));
        const QStringList item = registered.mid(itemLine.size()).split(QLatin1Char(' '));
        QCOMPARE(item.size(), 2);
        m_itemService = item.at(0);
        m_itemPath = item.at(1);
        AppState& state = c.controller->state();

        const QImage off = iconPixmap();
        QVERIFY(!off.isNull());
        QCOMPARE(off, expected(ConnectionPhase::off, off.size()));

        // The server holds the connection at its greeting, so "connecting" lasts while we look.
        server.signalListener(SIGSTOP);
        auto resume = qScopeGuard([&server] { server.signalListener(SIGCONT); });
        state.setOn(true);
        QVERIFY(state.isConnecting());
        const QImage connecting = iconPixmap();
        QCOMPARE(connecting, expected(ConnectionPhase::connecting, connecting.size()));
        QVERIFY(connecting != off);

        server.signalListener(SIGCONT);
        QTRY_VERIFY_WITH_TIMEOUT(state.isOn(), 30000);
        const QImage on = iconPixmap();
        QCOMPARE(on, expected(ConnectionPhase::on, on.size()));
    }

private:
    QString readPanelLine() {
        if (!m_panel.canReadLine() && !QTest::qWaitFor([this] { return m_panel.canReadLine(); }, 20000))
            return QStringLiteral("(the panel said nothing)");
        return QString::fromUtf8(m_panel.readLine()).trimmed();
    }

    // The item lives on this process's event loop: the call is made without blocking it.
    QImage iconPixmap() {
        QDBusMessage get = QDBusMessage::createMethodCall(m_itemService, m_itemPath,
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("IconPixmap");
        QDBusPendingCall pending = m_host.asyncCall(get);
        if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 10000) || pending.isError())
            return {};
        const QDBusMessage reply = pending.reply();
        if (reply.arguments().isEmpty())
            return {};
        return largestPixmap(
            reply.arguments().first().value<QDBusVariant>().variant().value<QDBusArgument>());
    }

    // Our own drawing of that state, as the item sends it (ARGB32, not premultiplied).
    static QImage expected(ConnectionPhase phase, const QSize& size) {
        return MenuBarIcon::image(phase, false).pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
    }

    QProcess m_panel;
    QDBusConnection m_host{QString()};
    QString m_itemService;
    QString m_itemPath;
};

// Everything in this process, Qt's tray included, must meet the test's own session bus and
// nothing of the machine's: the program runs itself again under a bus of its own first.
int main(int argc, char** argv) {
    if (qEnvironmentVariable(onPrivateBus) != QLatin1String("1")) {
        qputenv(onPrivateBus, "1");
        std::vector<char*> arguments = {const_cast<char*>("dbus-run-session"), const_cast<char*>("--")};
        arguments.insert(arguments.end(), argv, argv + argc);
        arguments.push_back(nullptr);
        ::execvp("dbus-run-session", arguments.data());
        std::perror("dbus-run-session");
        return 1;
    }
    if (argc > 1 && qstrcmp(argv[1], "--panel") == 0)
        return runPanel(argc, argv);
    QApplication app(argc, argv);
    StatusNotifierStateTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "StatusNotifierStateTest.moc"
