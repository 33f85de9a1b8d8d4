/*
 * Runs the built program as a separate process on a private session bus and plays the desktop
 * panel to it. The test owns the watcher's bus name, waits for the program to register its tray
 * item, then reads the icon and the menu over D-Bus as a panel would. Windows are looked up with
 * xdotool, so an X display is needed. Each test starts the program afresh through launchProgram(),
 * and the address of its item arrives in m_watcher, which the tests poll while the event loop
 * runs.
 */
#include "MenuBarIcon.h"
#include "PrivateSessionBus.h"
#include "StatusNotifierPanel.h"
#include "WindowManagerClose.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// One entry of the exported menu (com.canonical.dbusmenu's layout: (ia{sv}av)).
struct MenuNode {
    // The id that dbusmenu gives the entry; the root has id 0.
    int id = 0;
    // Holds only what the program sent. An absent property has its default value, which labels()
    // has to fill in.
    QVariantMap properties;
    QList<MenuNode> children;
};

// Reads one entry and, by recursion, everything below it. The calls must follow the wire order of
// id, properties and array of children, and each begin needs its end, or later reads would start
// in the wrong place.
void readNode(const QDBusArgument& argument, MenuNode& node) {
    argument.beginStructure();
    argument >> node.id >> node.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        MenuNode childNode;
        // Each child comes wrapped in a variant that holds an argument of its own with the same
        // structure, so reading it does not move the parent's position in the array.
        readNode(child.variant().value<QDBusArgument>(), childNode);
        node.children.append(childNode);
    }
    argument.endArray();
    argument.endStructure();
}

// The visible entries' labels, "-" for separators, as the panel shows them.
QStringList labels(const MenuNode& menu) {
    QStringList texts;
    for (const MenuNode& child : menu.children) {
        // An entry without this property is visible, hence the default of true.
        if (!child.properties.value(QStringLiteral("visible"), true).toBool())
            continue;
        if (child.properties.value(QStringLiteral("type")).toString() == QLatin1String("separator"))
            texts.append(QStringLiteral("-"));
        else
            texts.append(child.properties.value(QStringLiteral("label")).toString());
    }
    return texts;
}

} // namespace

// The watcher can live on this process's event loop because the item belongs to another process:
// while the program waits for an answer, the loop here is free to give it.
class StatusNotifierTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY2(QGuiApplication::platformName() == "xcb", "needs an X display (DISPLAY)");
        QVERIFY2(m_bus.start(), qPrintable(m_bus.errorString()));
        m_panel = m_bus.connect(QStringLiteral("panel"));
        // The object is exported before the name is claimed, so whoever sees the name appear can
        // call the object at once.
        QVERIFY(m_panel.registerObject(QStringLiteral("/StatusNotifierWatcher"), &m_watcher,
                                       QDBusConnection::ExportAllContents));
        QVERIFY(m_panel.registerService(watcherService()));
        QVERIFY(m_home.isValid());
        QVERIFY(QDir(m_home.path()).mkpath("runtime"));
        // The runtime folder must be open to its owner alone; Qt checks the permissions of
        // XDG_RUNTIME_DIR.
        QVERIFY(QFile::setPermissions(m_home.filePath("runtime"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    void cleanupTestCase() {
        m_program.kill();
        m_program.waitForFinished();
    }

    void itemRegistersWithOurIconMenuAndActivation() {
        launchProgram();
        // The wait runs the event loop, which delivers the program's registration call to
        // m_watcher.
        QTRY_VERIFY_WITH_TIMEOUT(!m_watcher.itemService.isEmpty(), 20000);

        // The glyph of the "off" state, as the tray's own drawing makes it; its colour follows
        // the palette, its shape must not.
        QImage shown;
        // A failed read gives a null image and is tried again until the time runs out; the last
        // one read stays in `shown`.
        QTRY_VERIFY_WITH_TIMEOUT(!(shown = iconPixmap()).isNull(), 10000);
        // Drawn at the size the program sent, so the two masks can be compared pixel by pixel.
        const QImage expected =
            MenuBarIcon::image(ConnectionPhase::off, false).pixmap(shown.size()).toImage();
        QCOMPARE(shown.convertToFormat(QImage::Format_Alpha8),
                 expected.convertToFormat(QImage::Format_Alpha8));

        // The exported menu holds our items, in order.
        const QString menuPath = itemProperty(QStringLiteral("Menu")).value<QDBusObjectPath>().path();
        QVERIFY(!menuPath.isEmpty());
        const MenuNode menu = layout(menuPath);
        const QStringList expectedItems = {
            "Ferrywick is off",     "Turn On", "-", "Choose Host", "-", "Open Ferrywick...", "Settings...",
            "Check for Updates...", "Quit"};
        QCOMPARE(labels(menu), expectedItems);

        // A click on the item opens the window.
        QStringList mainWindows;
        // The window must be seen before it is closed; otherwise the check for no windows would
        // pass before one had opened.
        QTRY_VERIFY_WITH_TIMEOUT(!(mainWindows = visibleMainWindows()).isEmpty(), 20000);
        const QString window = mainWindows.first();
        sendWindowManagerClose(window.toUInt()); // with a tray this only hides
        QTRY_VERIFY(visibleMainWindows().isEmpty());
        // Tells a hidden window from a program that has quit, as neither leaves a window to find.
        QCOMPARE(m_program.state(), QProcess::Running);
        QDBusMessage activate = QDBusMessage::createMethodCall(m_watcher.itemService, m_watcher.itemPath,
                                                               QStringLiteral("org.kde.StatusNotifierItem"),
                                                               QStringLiteral("Activate"));
        // Activate takes a screen position, x and then y; the test has no real click to report.
        activate << 0 << 0;
        const QDBusMessage answer = m_panel.call(activate);
        QVERIFY2(answer.type() == QDBusMessage::ReplyMessage, qPrintable(answer.errorMessage()));
        // The window is made anew after a close (its scene is released).
        QTRY_COMPARE_WITH_TIMEOUT(visibleMainWindows().size(), 1, 10000);
    }

    // The panel goes away while the window is closed: the window comes back, also where an
    // XEmbed tray is left (the icon is served over D-Bus only). When the panel returns, the item
    // registers again and closing hides as before.
    void watcherLeavingBringsTheWindowBack_data() {
        // The second row keeps an XEmbed tray running, to show that its presence does not stop the
        // window from returning.
        QTest::addColumn<bool>("withXembedTray");
        QTest::addRow("alone") << false;
        QTest::addRow("beside an XEmbed tray") << true;
    }
    void watcherLeavingBringsTheWindowBack() {
        QFETCH(bool, withXembedTray);
        QProcess trayer;
        if (withXembedTray) {
            trayer.start("trayer",
                         {"--edge", "top", "--align", "left", "--widthtype", "pixel", "--width", "64",
                          "--heighttype", "pixel", "--height", "32", "--SetDockType", "false"});
            QVERIFY(trayer.waitForStarted());
            // Waits until the tray is on screen, so that the program starts with it already there.
            QTRY_VERIFY_WITH_TIMEOUT(!xdotool({"search", "--onlyvisible", "--class", "trayer"}).isEmpty(),
                                     10000);
        }
        // A failed check returns from the function at once, so the tray is ended by a guard and
        // not by a last line that might not be reached. In the row without a tray there is no
        // process to end.
        auto endTrayer = qScopeGuard([&trayer] {
            trayer.kill();
            trayer.waitForFinished();
        });
        launchProgram();
        QTRY_VERIFY_WITH_TIMEOUT(!m_watcher.itemService.isEmpty(), 20000);
        QString window;
        // value(0) gives an empty string while there is no window, so polling is possible without
        // reading past the end of the list.
        QTRY_VERIFY_WITH_TIMEOUT(!(window = visibleMainWindows().value(0)).isEmpty(), 20000);
        sendWindowManagerClose(window.toUInt());
        QTRY_VERIFY(visibleMainWindows().isEmpty());

        // Gives up only the bus name; the connection and the exported object stay. To the program
        // this looks like the panel going away.
        QVERIFY(m_panel.unregisterService(watcherService()));
        // The id is read again, because the window that returns may be a new one.
        QTRY_VERIFY_WITH_TIMEOUT(!(window = visibleMainWindows().value(0)).isEmpty(), 10000);
        QCOMPARE(m_program.state(), QProcess::Running);

        // Emptied before the name comes back, so a value found afterwards can only come from a new
        // registration.
        m_watcher.itemService.clear();
        QVERIFY(m_panel.registerService(watcherService()));
        QTRY_VERIFY_WITH_TIMEOUT(!m_watcher.itemService.isEmpty(), 10000);
        sendWindowManagerClose(window.toUInt());
        QTRY_VERIFY(visibleMainWindows().isEmpty());
        QCOMPARE(m_program.state(), QProcess::Running);
    }

private:
    static QString watcherService() { return QStringLiteral("org.kde.StatusNotifierWatcher"); }

    // The built program on the private bus, alone: one started earlier is ended first.
    void launchProgram() {
        // A QProcess cannot be started while it still runs, so the old program has to be gone
        // first. On the first launch both calls have nothing to do.
        m_program.kill();
        m_program.waitForFinished();
        // Cleared once the old program has ended, so the tests wait for the new one's registration
        // and not on an address left behind.
        m_watcher.itemService.clear();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // All of the program's folders lie under the temporary home, away from the user's
        // settings. That home is shared by the launches of this class, so what one run stores is
        // there for the next.
        env.insert("HOME", m_home.path());
        env.insert("XDG_RUNTIME_DIR", m_home.filePath("runtime"));
        env.insert("XDG_CONFIG_HOME", m_home.filePath("config"));
        env.insert("XDG_CACHE_HOME", m_home.filePath("cache"));
        env.insert("XDG_STATE_HOME", m_home.filePath("state"));
        env.insert("XDG_DATA_HOME", m_home.filePath("data"));
        env.insert("DBUS_SESSION_BUS_ADDRESS", m_bus.address());
        // Without these two variables the program is not steered to Wayland or another platform;
        // xdotool can find only X windows.
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        m_program.setProcessEnvironment(env);
        m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_program.start(QStringLiteral(FERRYWICK_PROGRAM), {});
    }

    // Asks for one property of the registered item with a blocking call. An error or an empty
    // reply gives an invalid QVariant, which callers see as a null image or an empty path.
    QVariant itemProperty(const QString& name) {
        QDBusMessage get = QDBusMessage::createMethodCall(m_watcher.itemService, m_watcher.itemPath,
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierItem") << name;
        const QDBusMessage reply = m_panel.call(get);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        // Get wraps its result in a D-Bus variant, which is taken off here.
        return reply.arguments().first().value<QDBusVariant>().variant();
    }

    QImage iconPixmap() {
        const QVariant value = itemProperty(QStringLiteral("IconPixmap"));
        // Qt hands over a compound D-Bus type as a QDBusArgument still to be read; anything else,
        // a failed call included, ends as a null image.
        if (!value.canConvert<QDBusArgument>())
            return {};
        return largestPixmap(value.value<QDBusArgument>());
    }

    MenuNode layout(const QString& menuPath) {
        QDBusMessage call = QDBusMessage::createMethodCall(m_watcher.itemService, menuPath,
                                                           QStringLiteral("com.canonical.dbusmenu"),
                                                           QStringLiteral("GetLayout"));
        // Parent 0 is the root, depth -1 asks for the whole tree, and an empty list of names asks
        // for all properties.
        call << 0 << -1 << QStringList();
        const QDBusMessage reply = m_panel.call(call);
        MenuNode root;
        // The reply holds a revision number and then the layout, hence index 1. On failure the
        // root stays without children, and labels() returns an empty list.
        if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 2)
            readNode(reply.arguments().at(1).value<QDBusArgument>(), root);
        return root;
    }

    // Waits for the tool to end and returns its output without the final line break. A tool that
    // cannot be started gives an empty string, just as a search without a match does.
    static QString xdotool(const QStringList& arguments) {
        QProcess process;
        process.start("xdotool", arguments);
        process.waitForFinished();
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

    static QStringList visibleMainWindows() {
        // The pattern is anchored at both ends, so a window titled "Ferrywick Settings" would not
        // match.
        const QString out = xdotool({"search", "--onlyvisible", "--name", "^Ferrywick$"});
        // Splitting an empty string would give a list with one empty entry, which would count as a
        // window. Otherwise there is one id per line: "123\n456" gives two.
        return out.isEmpty() ? QStringList() : out.split('\n');
    }

    // Members are destroyed in reverse order, so the program, its home and the panel's connection
    // go before the bus they used.
    PrivateSessionBus m_bus;
    // Only a placeholder until initTestCase() assigns the connection to the private bus.
    QDBusConnection m_panel{QString()};
    StatusNotifierWatcher m_watcher;
    QTemporaryDir m_home;
    QProcess m_program;
};

// Supplies a main that creates the application object first; the platform check and the pixmaps
// drawn for comparison depend on it.
QTEST_MAIN(StatusNotifierTest)
#include "StatusNotifierTest.moc"
