#include "StateFixture.h"
#include "TestImages.h"
#include "XcbPasteboard.h"

#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// Screenshots saved to a folder, on a real X server with a real screenshot tool: each one
// reaches the server once, complete, and its remote path is on the clipboard as for a
// copied image.
class ScreenshotFolderEndToEndTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_home;
    SshServer m_server;
    std::unique_ptr<XcbPasteboard> m_pasteboard;
    std::unique_ptr<StateUnderTest> m_f;
    // The desktop's screenshot folder: not there when the test begins.
    QString m_folder;

    AppState& state() { return *m_f->state; }
    int uploadsSoFar() { return state().transferPulseID(); }

    QString readClipboardText() {
        // Wait with the event loop running: the owner xclip asks is this very process.
        QProcess xclip;
        QSignalSpy finished(&xclip, &QProcess::finished);
        xclip.start("xclip", {"-selection", "clipboard", "-o"});
        if (!finished.wait(5000))
            xclip.kill();
        return QString::fromUtf8(xclip.readAllStandardOutput());
    }

    QByteArray remoteBytes(const QString& remotePath) {
        return m_server.runRemote("cat " + SSHUploader::shellQuote(remotePath)).standardOutput;
    }

    void runScrot(const QString& file) {
        QProcess scrot;
        QSignalSpy finished(&scrot, &QProcess::finished);
        scrot.start("scrot", {"--overwrite", file});
        QVERIFY2(finished.wait(20000), "scrot did not finish");
        QCOMPARE(scrot.exitCode(), 0);
        QVERIFY(QFileInfo(file).size() > 0);
    }

    // The upload of `file` arrived whole, and its path is what the clipboard holds.
    void verifyArrived(const QString& file, int uploads) {
        QTRY_COMPARE_WITH_TIMEOUT(uploadsSoFar(), uploads, 30000);
        QCOMPARE(state().lastUpload()->localName, QFileInfo(file).fileName());
        const QString remote = state().lastUpload()->remotePath;
        QFile local(file);
        QVERIFY(local.open(QIODevice::ReadOnly));
        QCOMPARE(remoteBytes(remote), local.readAll());
        QTRY_COMPARE_WITH_TIMEOUT(readClipboardText(), remote, 10000);
        QVERIFY(local.exists()); // the user's file stays where it was
    }

    // Another screenshot saved after the case under test settles no sooner than the files
    // before it: once it has arrived, an upload that should not happen had its chance.
    void verifyNothingMoreThan(int uploads) {
        const QString sentinel = m_folder + QStringLiteral("/sentinel-%1.png").arg(uploads);
        QFile file(sentinel);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pngBytes(Qt::black));
        file.close();
        QTRY_COMPARE_WITH_TIMEOUT(state().lastUpload()->localName, QFileInfo(sentinel).fileName(), 30000);
        QCOMPARE(uploadsSoFar(), uploads + 1);
    }

private slots:
    void initTestCase() {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (DISPLAY)");
        useTemporaryHome(m_home);
        // The desktop keeps its pictures in a folder of its own; screenshots go below it.
        QDir().mkpath(m_home.filePath(".config"));
        QFile userDirs(m_home.filePath(".config/user-dirs.dirs"));
        QVERIFY(userDirs.open(QIODevice::WriteOnly));
        userDirs.write("XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
        userDirs.close();
        m_folder = m_home.filePath("Bilder/Screenshots");

        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        m_pasteboard = XcbPasteboard::connectTo(QString(), {.timeout = std::chrono::minutes(5)});
        QVERIFY(m_pasteboard);
        m_f = std::make_unique<StateUnderTest>(*m_pasteboard, &m_server, m_home.filePath("config"));
        state().start();
        QCOMPARE(state().settings().screenshotFolder, m_folder);
        QVERIFY(!state().settings().monitorScreenshots);
        state().selectHost(m_server.hostAlias());
        state().setSettingsField("monitorScreenshots", true);
        state().setOn(true);
        QTRY_VERIFY_WITH_TIMEOUT(state().isOn() && !state().isConnecting(), 30000);
    }

    void cleanupTestCase() { m_f.reset(); }

    // The folder is made after paste mode came on, then a screenshot tool saves into it.
    void screenshotToolSavesIntoAFolderMadeLater() {
        QVERIFY(!QFileInfo::exists(m_folder));
        QCOMPARE(state().watchedFolder(), m_folder);
        QVERIFY(!state().watchedFolderExists());
        QVERIFY(QDir().mkpath(m_folder));
        QTRY_VERIFY(state().watchedFolderExists());
        QCOMPARE(state().watchedFolderText(),
                 QStringLiteral("Screenshots saved to ~/Bilder/Screenshots are uploaded too."));

        const int start = uploadsSoFar();
        const QString shot = m_folder + QStringLiteral("/scrot-shot.png");
        runScrot(shot);
        verifyArrived(shot, start + 1);
        verifyNothingMoreThan(start + 1);
    }

    // A writer that pauses between pieces for longer than a size stays the same: the file is
    // sent once it is closed, whole.
    void slowWriterIsSentWhole() {
        const int start = uploadsSoFar();
        const QByteArray png = pngBytes(Qt::darkCyan, 256);
        const QString shot = m_folder + QStringLiteral("/slow.png");
        QFile file(shot);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const qsizetype piece = png.size() / 3 + 1;
        int written = 0;
        QTimer writer;
        connect(&writer, &QTimer::timeout, this, [&] {
            file.write(png.mid(written * piece, piece));
            file.flush();
            if (++written == 3) {
                writer.stop();
                file.close();
            }
        });
        writer.start(1500);
        QTRY_VERIFY_WITH_TIMEOUT(!file.isOpen(), 15000);
        verifyArrived(shot, start + 1);
        QCOMPARE(remoteBytes(state().lastUpload()->remotePath), png);
        verifyNothingMoreThan(start + 1);
    }

    // A tool that writes under a temporary name and renames the finished file.
    void renamedIntoTheFolder() {
        const int start = uploadsSoFar();
        // Hidden while it is written, as such tools do.
        const QString temporary = m_folder + QStringLiteral("/.scrot-unfinished.png");
        runScrot(temporary);
        const QString shot = m_folder + QStringLiteral("/renamed.png");
        QVERIFY(QFile::rename(temporary, shot));
        verifyArrived(shot, start + 1);
        verifyNothingMoreThan(start + 1);
    }

    // Paste mode that was on at the last exit comes back with the folder watched.
    void restoredAtStartWatchesTheFolder() {
        m_f->create(*m_pasteboard, &m_server, m_home.filePath("config"));
        state().start();
        QTRY_VERIFY_WITH_TIMEOUT(state().isOn() && !state().isConnecting(), 30000);
        QCOMPARE(state().watchedFolder(), m_folder);
        QVERIFY(state().watchedFolderExists());

        const int start = uploadsSoFar();
        const QString shot = m_folder + QStringLiteral("/after-restart.png");
        runScrot(shot);
        verifyArrived(shot, start + 1);
    }
};

QTEST_MAIN(ScreenshotFolderEndToEndTest)
#include "ScreenshotFolderEndToEndTest.moc"
