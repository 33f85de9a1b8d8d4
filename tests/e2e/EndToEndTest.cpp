/*
 * Runs the real application window against an ssh server started for the test, with xclip playing
 * the other program on the clipboard. main() first points HOME and the XDG folders at a temporary
 * folder, initTestCase() starts the server, and one long test then works the window through
 * WindowDriver while it checks AppState, the ssh config on disk and the bytes on the server. Its
 * steps build on each other: the host saved first is the one chosen, switched on and uploaded to.
 * Nearly every step waits for a condition, because the window and the uploads move on only while
 * the event loop runs.
 */
#include "AppController.h"
#include "AppState.h"
#include "QtPasteboard.h"
#include "SSHUploader.h"
#include "ShellFixture.h"
#include "SshServer.h"
#include "WindowDriver.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Upper limit of 30 seconds for the waits that hang on ssh or scp; the plain QTRY checks keep Qt
// Test's own shorter limit.
constexpr int sshTimeoutMs = 30000;
const QString alias = QStringLiteral("loopback");

// The gradient ends in a half-transparent colour, so the picture has an alpha channel as well as
// many colours. The painter must end before the image is saved.
QByteArray screenshotPng() {
    QImage image(120, 80, QImage::Format_ARGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 120, 80);
    gradient.setColorAt(0, QColor(200, 40, 90));
    gradient.setColorAt(1, QColor(30, 90, 200, 180));
    painter.fillRect(image.rect(), gradient);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// A user's first session: add a host through the editor, choose it, switch paste mode
// on, copy an image in another program and paste the path the server now holds.
class EndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        SshServer::Options options;
        // The same alias is typed into the editor later on; the options take effect at start(), so
        // it has to be set before that.
        options.extraAliases = {alias};
        QVERIFY2(m_server.start(options), qPrintable(m_server.errorString()));
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir::home().exists());
    }

    void copiedImageLandsOnTheServerAndItsPathOnTheClipboard() {
        AppController::Parts parts;
        parts.preferences = std::make_unique<MemoryPreferencesStore>();
        parts.pasteboard = std::make_unique<QtPasteboard>();
        parts.loginItems = std::make_unique<FakeLoginItemService>();
        parts.uploader = std::make_unique<SSHUploader>(m_server.sshWrapper(), m_server.scpWrapper());
        const QString sshConfig = QDir::home().filePath(QStringLiteral(".ssh/config"));
        parts.sshConfigPath = sshConfig;
        // The updater factory holds a reference to this counter. Declared before the controller,
        // it is destroyed after it.
        int checkingShown = 0;
        parts.makeUpdater = [&checkingShown](PreferencesStore& store) {
            return makeQuietUpdater(store, QUrl(QStringLiteral("http://127.0.0.1:9/feed.json")),
                                    &checkingShown);
        };
        // With a tray to come back from, closing hides the window and releases its scene;
        // that is the path this walks (without one, closing would end the program).
        parts.trayAvailable = [] {
            return true;
        };
        // The parts are moved into the controller and must not be used afterwards; from here on
        // the test reaches them only through the controller and its state.
        AppController controller(std::move(parts));
        controller.launch();
        AppState& state = controller.state();
        QQuickWindow* window = controller.mainWindow();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        const WindowDriver driver(window);

        QVERIFY(driver.click(driver.find(QStringLiteral("sidebarHosts"))));
        QTRY_COMPARE(state.selectedPage(), AppPage::hosts);
        QVERIFY(driver.click(driver.find(QStringLiteral("addNewButton"))));
        // The panel moves while it opens. A click is aimed at where a field is at that moment, so
        // the typing below waits until the panel has stopped.
        QTRY_VERIFY(panelIsAtRest(driver));

        QVERIFY(driver.typeInto(driver.find(QStringLiteral("aliasField")), alias));
        QVERIFY(driver.typeInto(driver.find(QStringLiteral("hostNameField")), QStringLiteral("127.0.0.1")));
        QVERIFY(driver.typeInto(driver.find(QStringLiteral("userField")), m_server.remoteUser()));
        QVERIFY(driver.typeInto(driver.find(QStringLiteral("portField")), QString::number(m_server.port())));
        QVERIFY(driver.click(driver.find(QStringLiteral("saveButton"))));

        // Saving closes the panel. Once that has been seen, the status text, the host list and the
        // config file are each checked once, without waiting.
        QTRY_COMPARE(state.activePanel(), std::nullopt);
        QVERIFY2(state.statusText().startsWith(QStringLiteral("Added")), qPrintable(state.statusText()));
        QCOMPARE(state.sshHosts(), QStringList{alias});
        // The file is read from disk, not from the state, to show that the entry really reached
        // the config under the temporary HOME.
        QFile config(sshConfig);
        QVERIFY(config.open(QIODevice::ReadOnly));
        const QString written = QString::fromUtf8(config.readAll());
        QVERIFY2(written.contains(QStringLiteral("Host ") + alias), qPrintable(written));
        QVERIFY2(written.contains(QStringLiteral("Port %1").arg(m_server.port())), qPrintable(written));

        QQuickItem* row = nullptr;
        // The list may make its row a little later, so each try searches again. The alias picks
        // out the right row among items that share an objectName.
        QTRY_VERIFY((row = driver.findWith(QStringLiteral("hostRow"), "alias", alias)));
        // The search starts at the row, so the button found belongs to this host.
        QVERIFY(driver.click(driver.find(QStringLiteral("selectButton"), row)));
        QTRY_COMPARE(state.selectedPage(), AppPage::paste);
        QCOMPARE(state.settings().host, alias);

        QQuickItem* power = nullptr;
        // click() refuses a disabled button and does not try again, so the wait covers being
        // enabled as well as being there.
        QTRY_VERIFY((power = driver.find(QStringLiteral("powerButton"))) && power->isEnabled());
        QVERIFY(driver.click(power));
        QTRY_VERIFY_WITH_TIMEOUT(state.isOn(), sshTimeoutMs);
        QCOMPARE(driver.find(QStringLiteral("statusTitle"))->property("text").toString(), "Paste mode is on");

        // These bytes are kept: the file given to xclip is written from them, and the server's
        // copy is compared with them at the end.
        const QByteArray png = screenshotPng();
        const QString imagePath = m_dir.filePath(QStringLiteral("copied.png"));
        QFile image(imagePath);
        QVERIFY(image.open(QIODevice::WriteOnly) && image.write(png) == png.size());
        // Closing flushes QFile's buffer; until then xclip could read a file that is cut short.
        image.close();
        // -quiet keeps xclip in the foreground, so it ends, and tells us, when it loses the
        // clipboard to the path our program writes.
        QProcess copier;
        copier.setStandardOutputFile(QProcess::nullDevice());
        // The spy is made before the process starts, so that even an early end is recorded.
        QSignalSpy copierDone(&copier, &QProcess::finished);
        copier.start(QStringLiteral("xclip"),
                     {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                      QStringLiteral("-t"), QStringLiteral("image/png"), QStringLiteral("-i"), imagePath});
        QVERIFY(copier.waitForStarted());
        // This one wait spans the whole way from the copied image through the upload to the path
        // being written to the clipboard. The event loop keeps running meanwhile, which the
        // program needs for its work. On a timeout the status text shows how far it got.
        QVERIFY2(copierDone.wait(sshTimeoutMs), qPrintable(state.statusText()));
        // The clipboard can change hands before the state has recorded the upload, so the record
        // is awaited separately.
        QTRY_VERIFY_WITH_TIMEOUT(state.lastUpload().has_value(), sshTimeoutMs);
        QCOMPARE(state.statusText(), "Uploaded and copied remote path.");

        const QString pasted = clipboardText();
        const QString remotePath = state.lastUpload()->remotePath;
        QCOMPARE(pasted, remotePath);
        QVERIFY2(remotePath.startsWith(QLatin1Char('/')) && remotePath.endsWith(QStringLiteral(".png")),
                 qPrintable(remotePath));
        // The command is read by a shell on the server, so the path is quoted to stay one word
        // whatever characters it holds.
        const SshServer::RemoteResult remote =
            m_server.runRemote(QStringLiteral("cat ") + SSHUploader::shellQuote(remotePath));
        QCOMPARE(remote.status, 0);
        // Byte for byte the copied file: a picture that merely looks the same after being encoded
        // again would not pass.
        QVERIFY(remote.standardOutput == png);
        QCOMPARE(state.recentUploads().size(), 1);
        QCOMPARE(state.recentUploads().first().host, alias);

        // Closed and opened ten times: each time a new scene, on the page, with the panel and
        // the history the state holds, and paste mode still on.
        state.setSelectedPage(AppPage::paste);
        // The panel is set in the state before the first close; each new window has to find it
        // there, since nothing opens it again inside the loop.
        state.setActivePanel(ActivePanel{ActivePanel::Kind::recentUploads, {}});
        for (int round = 0; round < 10; ++round) {
            // A QPointer turns null when its object is deleted, so the check after close() waits
            // until the window is really gone and not just hidden.
            QPointer<QQuickWindow> closing = controller.mainWindow();
            closing->close();
            QTRY_VERIFY(!closing);
            controller.showMainWindow();
            QVERIFY(QTest::qWaitForWindowExposed(controller.mainWindow()));
            // The first driver points at a window that no longer exists, so every round needs its
            // own.
            const WindowDriver reopened(controller.mainWindow());
            QTRY_VERIFY(reopened.find(QStringLiteral("sidePanel")));
            QQuickItem* rows = reopened.find(QStringLiteral("recentRows"));
            QVERIFY(rows);
            QCOMPARE(rows->property("count").toInt(), 1);
            QCOMPARE(reopened.find(QStringLiteral("statusTitle"))->property("text").toString(),
                     "Paste mode is on");
        }
        QVERIFY(state.isOn());

        // Switching off is seen at once, so unlike switching on it needs no wait.
        state.setOn(false);
        QVERIFY(!state.isOn());
    }

private:
    // At rest means fully opaque and with a gap of 12 to the right edge of its parent. In a layer
    // 900 wide, a panel 400 wide rests at x = 488, as 488 + 400 + 12 = 900. A panel that is not
    // there yet gives false, so this can be polled from the start.
    static bool panelIsAtRest(const WindowDriver& driver) {
        QQuickItem* panel = driver.find(QStringLiteral("sidePanel"));
        QQuickItem* layer = panel ? panel->parentItem() : nullptr;
        return layer && qFuzzyCompare(panel->opacity(), 1.0) &&
               qFuzzyCompare(panel->x() + panel->width() + 12, layer->width());
    }

    // Our own process owns the clipboard now, so the reader is awaited without blocking it.
    static QString clipboardText() {
        QProcess reader;
        QSignalSpy done(&reader, &QProcess::finished);
        reader.start(QStringLiteral("xclip"),
                     {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o")});
        // A reader that does not start or does not end within ten seconds gives an empty string,
        // which the comparison with the remote path then reports.
        if (!reader.waitForStarted() || !done.wait(10000))
            return {};
        return QString::fromUtf8(reader.readAllStandardOutput());
    }

    // Both live as long as the test object: the server started in initTestCase() and the folder
    // that holds the image to be copied.
    SshServer m_server;
    QTemporaryDir m_dir;
};

// The order matters: the environment is set before the QApplication and the test object exist, so
// whatever they look up already lies in the temporary folder. That folder is declared first and
// therefore removed last.
int main(int argc, char** argv) {
    // The program under test reads and writes HOME and the XDG folders: all of them temporary.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    // The XDG rules want a runtime folder that only its owner can enter, so this one is created
    // with mode 0700. The other folders are only named here.
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral(".cache"))));
    qputenv("XDG_STATE_HOME", QFile::encodeName(home.filePath(QStringLiteral(".local/state"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral(".local/share"))));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));

    QApplication app(argc, argv);
    // The test closes its only window ten times; by default Qt would take the last closed window
    // as the signal to quit.
    QApplication::setQuitOnLastWindowClosed(false);
    EndToEndTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "EndToEndTest.moc"
