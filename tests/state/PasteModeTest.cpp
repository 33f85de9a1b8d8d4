#include "ChildProcesses.h"
#include "FakePasteboard.h"
#include "ImageSource.h"
#include "StateFixture.h"
#include "TestImages.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString isOnKey = QStringLiteral("Ferrywick.isOn.v1");
const QString onMessage = QStringLiteral("On. Copy a screenshot, then paste the remote path.");

} // namespace

class PasteModeTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_home;
    SshServer m_server;
    FakePasteboard m_pasteboard;
    std::unique_ptr<StateUnderTest> m_f;

    QString configPath() const { return m_home.filePath(".ssh/config"); }
    AppState& state() { return *m_f->state; }

    void turnOnFor(const QString& host) {
        Settings s = state().settings();
        s.host = host;
        state().setSettings(s);
        state().setOn(true);
        QTRY_VERIFY_WITH_TIMEOUT(!state().isConnecting(), 30000);
    }

    QString writeFile(const QString& name, const QByteArray& content) {
        const QString path = m_home.filePath("drops/" + name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return path;
    }

private slots:
    void initTestCase() {
        useTemporaryHome(m_home);
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        QDir().mkpath(m_home.filePath(".ssh"));
    }

    void init() {
        QFile::remove(configPath());
        m_f = std::make_unique<StateUnderTest>(m_pasteboard, &m_server, configPath());
        state().start();
    }

    void cleanup() {
        // Let connection tests still in flight end before the state goes.
        QTRY_VERIFY_WITH_TIMEOUT(!state().isConnecting() && !state().isTestingConnection(), 30000);
        m_f.reset();
    }

    void turnOnWithoutHost() {
        state().setOn(true);
        QCOMPARE(state().statusText(), QStringLiteral("Pick an SSH host first."));
        QCOMPARE(state().statusKind(), StatusKind::error);
        QVERIFY(!state().isConnecting());
    }

    void turnOnForcesWatchSettingsAndConnects() {
        Settings s = state().settings();
        s.host = " " + m_server.hostAlias() + " ";
        s.monitorScreenshots = true;
        s.monitorClipboard = false;
        s.autoCopyPath = false;
        state().setSettings(s);
        state().setOn(true);
        QVERIFY(state().isConnecting());
        QCOMPARE(state().connectionPhase(), ConnectionPhase::connecting);
        QCOMPARE(state().statusText(), "Connecting to " + m_server.hostAlias() + "...");
        const Settings stored = Settings::load(m_f->preferences);
        QVERIFY(!stored.monitorScreenshots && stored.monitorClipboard && stored.autoCopyPath);
        QTRY_VERIFY_WITH_TIMEOUT(state().isOn(), 30000);
        QCOMPARE(state().statusText(), onMessage);
        QCOMPARE(state().testResult(), QStringLiteral("Connection OK."));
        QCOMPARE(m_f->preferences.boolean(isOnKey), std::optional(true));

        // A restart brings paste mode back through a new test.
        m_f->create(m_pasteboard, &m_server, configPath());
        state().start();
        QVERIFY(state().isConnecting());
        QTRY_VERIFY_WITH_TIMEOUT(state().isOn(), 30000);
    }

    void turnOnForUnreachableHost() {
        turnOnFor(m_server.unauthorizedHostAlias());
        QVERIFY(!state().isOn());
        QCOMPARE(state().statusKind(), StatusKind::error);
        QCOMPARE(state().statusText(), state().testResult());
        QVERIFY(state().statusText() != QStringLiteral("Connection OK."));
        QCOMPARE(m_f->preferences.boolean(isOnKey), std::optional(false));
    }

    void switchingHostsWhileOn() {
        turnOnFor(m_server.hostAlias());
        QVERIFY(state().isOn());
        state().selectHost(m_server.hostAlias());
        QCOMPARE(state().statusText(), "Switching to " + m_server.hostAlias() + "...");
        QVERIFY(state().isOn() && state().isConnecting());
        QTRY_COMPARE_WITH_TIMEOUT(state().statusText(), onMessage, 30000);
        QCOMPARE(state().readiness(m_server.hostAlias()).kind, ReadinessStatus::Kind::ready);

        state().selectHost(m_server.unauthorizedHostAlias());
        QTRY_VERIFY_WITH_TIMEOUT(!state().isConnecting(), 30000);
        QVERIFY(!state().isOn());
        QCOMPARE(state().statusKind(), StatusKind::error);
        QCOMPARE(state().readiness(m_server.unauthorizedHostAlias()),
                 ReadinessStatus::failed(state().statusText()));
        QCOMPARE(m_f->preferences.boolean(isOnKey), std::optional(false));
    }

    void selectingWhileOff() {
        state().selectHost(m_server.hostAlias());
        QCOMPARE(state().statusText(), "Ready for " + m_server.hostAlias() + ".");
        QCOMPARE(state().statusKind(), StatusKind::ready);
        QCOMPARE(state().readiness(m_server.hostAlias()).kind, ReadinessStatus::Kind::checking);
        QTRY_COMPARE_WITH_TIMEOUT(state().readiness(m_server.hostAlias()).kind, ReadinessStatus::Kind::ready,
                                  30000);
        QCOMPARE(state().statusText(), "Ready for " + m_server.hostAlias() + ".");

        state().selectHost(QString());
        QCOMPARE(state().statusText(), QStringLiteral("Pick an SSH host first."));
        QCOMPARE(state().statusKind(), StatusKind::ready);
    }

    void cancelWhileConnectingStaysOff() {
        Settings s = state().settings();
        s.host = m_server.hostAlias();
        state().setSettings(s);
        m_server.clearInvocations();
        state().setOn(true);
        QVERIFY(state().isConnecting());
        state().setOn(false);
        QCOMPARE(state().statusText(), QStringLiteral("Paused."));
        QVERIFY(!state().isConnecting());
        // The test that was running ends without turning paste mode on. It announces
        // nothing, so wait for its ssh (and the closing of the shared connection) to end.
        QSignalSpy isOn(&state(), &AppState::isOnChanged);
        QTRY_VERIFY(!m_server.invocations().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(childProcessesSettled({QStringLiteral("ssh"), QStringLiteral("scp")}),
                                 30000);
        QCOMPARE(isOn.count(), 0);
        QVERIFY(!state().isOn());
    }

    void testFromSettingsPage() {
        state().testConnection();
        QTRY_VERIFY_WITH_TIMEOUT(!state().isTestingConnection(), 30000);
        QCOMPARE(state().statusKind(), StatusKind::error); // no host selected

        state().selectHost(m_server.hostAlias());
        state().testConnection();
        QVERIFY(state().isTestingConnection());
        QCOMPARE(state().testResult(), QStringLiteral("Testing..."));
        QCOMPARE(state().statusText(), QStringLiteral("Testing SSH connection..."));
        QTRY_VERIFY_WITH_TIMEOUT(!state().isTestingConnection(), 30000);
        QCOMPARE(state().statusText(), QStringLiteral("Connection OK."));
        QCOMPARE(state().statusKind(), StatusKind::success);
    }

    void imageCopiedBetweenKeystrokesIsUploaded() {
        turnOnFor(m_server.hostAlias());
        QVERIFY(state().isOn());
        const QByteArray png = pngBytes(Qt::red, 4);
        // The copy is announced, then a settings field changes before the watcher looks.
        m_pasteboard.copyPng(png);
        state().setSettingsField("filenamePattern", "shot-{HHmmss}");
        QCOMPARE(state().statusText(), onMessage);
        QTRY_COMPARE_WITH_TIMEOUT(state().transferPulseID(), 1, 30000);
        QVERIFY(state().lastUpload()->remotePath.contains("shot-"));
    }

    void droppedFiles_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("folders");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("paths");
        QTest::addRow("one") << QStringList{"a.txt"} << 0 << "Uploaded and copied remote path." << 1;
        QTest::addRow("three") << QStringList{"a.txt", "b.txt", "c d.txt"} << 0
                               << "Uploaded 3 files and copied their paths." << 3;
        QTest::addRow("two and a folder")
            << QStringList{"a.txt", "b.txt"} << 1
            << "Uploaded 2 files and copied their paths. Skipped 1 folder." << 2;
        QTest::addRow("two and two folders")
            << QStringList{"a.txt", "b.txt"} << 2
            << "Uploaded 2 files and copied their paths. Skipped 2 folders." << 2;
        QTest::addRow("only a folder")
            << QStringList{} << 1 << "Folders can't be uploaded. Drop files instead." << 0;
    }

    void droppedFiles() {
        QFETCH(QStringList, files);
        QFETCH(int, folders);
        QFETCH(QString, status);
        QFETCH(int, paths);
        state().selectHost(m_server.hostAlias());
        QStringList dropped;
        for (const QString& name : files)
            dropped << writeFile(name, name.toUtf8());
        for (int i = 0; i < folders; ++i) {
            dropped << m_home.filePath(QStringLiteral("drops/folder%1").arg(i));
            QDir().mkpath(dropped.last());
        }
        m_pasteboard.copyText("before");
        state().uploadDroppedFiles(dropped);
        QTRY_COMPARE_WITH_TIMEOUT(state().statusText(), status, 30000);
        QCOMPARE(state().statusKind(), paths ? StatusKind::success : StatusKind::error);
        if (paths) {
            const QStringList copied = m_pasteboard.text.split('\n');
            QCOMPARE(copied.size(), paths);
            for (int i = 0; i < paths; ++i) {
                QVERIFY(copied[i].endsWith(ImageSource::sanitizedRemoteName(dropped[i])));
                QCOMPARE(m_server.runRemote("cat " + SSHUploader::shellQuote(copied[i])).standardOutput,
                         files[i].toUtf8());
            }
        } else {
            QCOMPARE(m_pasteboard.text, QStringLiteral("before"));
        }
    }

    void dropRefusals() {
        state().uploadDroppedFiles({writeFile("x.txt", "x")});
        QCOMPARE(state().statusText(), QStringLiteral("Pick an SSH host first."));
        Settings s = state().settings();
        s.host = m_server.hostAlias();
        state().setSettings(s);
        state().setOn(true);
        state().uploadDroppedFiles({writeFile("x.txt", "x")});
        QCOMPARE(state().statusText(), QStringLiteral("Connecting\u2026 try again in a moment."));
        QCOMPARE(state().statusKind(), StatusKind::error);
        QTRY_VERIFY_WITH_TIMEOUT(!state().isConnecting(), 30000);
        state().uploadDroppedFiles({});
        QCOMPARE(state().statusText(), QStringLiteral("Nothing to upload."));
    }

    void sameFileDroppedTwice() {
        state().selectHost(m_server.hostAlias());
        const QString file = writeFile("twice.txt", "2");
        state().uploadDroppedFiles({file});
        QTRY_COMPARE_WITH_TIMEOUT(state().statusKind(), StatusKind::success, 30000);
        const int pulses = state().transferPulseID();
        state().uploadDroppedFiles({file});
        QTRY_COMPARE_WITH_TIMEOUT(state().transferPulseID(), pulses + 1, 30000);
        QCOMPARE(state().statusText(), QStringLiteral("Uploaded and copied remote path."));
    }

    void deletingTheSelectedHostTurnsOff() {
        QFile config(configPath());
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("Host other\n    HostName 10.0.0.9\n");
        config.close();
        QCOMPARE(state().saveSSHConnection(std::nullopt, "my host (prod)", "127.0.0.1", "", "", ""),
                 QStringLiteral("Added my-host--prod."));
        QCOMPARE(state().settings().host, QStringLiteral("my-host--prod"));
        QCOMPARE(state().sshHosts(), QStringList({"my-host--prod", "other"}));
        QCOMPARE(state().saveSSHConnection(std::nullopt, "other", "x", "", "", ""),
                 QStringLiteral("A Host named other already exists."));
        QCOMPARE(state().saveSSHConnection(QStringLiteral("my-host--prod"), "my-host--prod", "127.0.0.1", "",
                                           "", " /srv/shots "),
                 QStringLiteral("Saved my-host--prod."));
        QCOMPARE(state().settings().remoteDirsByHost.value("my-host--prod"), QStringLiteral("/srv/shots"));
        QCOMPARE(state().connectionDetails("my-host--prod").remoteDir, QStringLiteral("/srv/shots"));
        state().saveSSHConnection(QStringLiteral("my-host--prod"), "my-host--prod", "127.0.0.1", "", "",
                                  state().settings().remoteDir);
        QVERIFY(!state().settings().remoteDirsByHost.contains("my-host--prod"));

        state().deleteSSHConnection("other");
        QCOMPARE(state().settings().host, QStringLiteral("my-host--prod"));
        QCOMPARE(state().deleteSSHConnection(" my-host--prod "), QStringLiteral("Deleted my-host--prod."));
        QCOMPARE(state().settings().host, QString());
        QVERIFY(state().sshHosts().isEmpty());
    }

    // On, with an upload shown: deleting the selected host's entry turns both off.
    void deletingTheSelectedHostClearsWhatWasOn() {
        const QString alias = m_server.hostAlias();
        turnOnFor(alias);
        QVERIFY(state().isOn());
        state().uploadDroppedFiles({writeFile("shown.txt", "1")});
        QTRY_VERIFY_WITH_TIMEOUT(state().lastUpload().has_value(), 30000);

        QFile config(configPath());
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("Host " + alias.toUtf8() + "\n    HostName 127.0.0.1\n");
        config.close();
        QCOMPARE(state().deleteSSHConnection(alias), "Deleted " + alias + ".");
        QVERIFY(!state().isOn());
        QVERIFY(!state().lastUpload());
        QCOMPARE(state().settings().host, QString());
    }

    void cleanupPolicyAndLaunchAtLogin() {
        Settings s = state().settings();
        s.cleanupDays = 7;
        state().setSettings(s);
        const QString before = state().statusText();
        state().applyCleanupPolicy(); // no host: only stored
        QCOMPARE(state().statusText(), before);

        state().selectHost(m_server.hostAlias());
        state().applyCleanupPolicy();
        QCOMPARE(state().statusText(), QStringLiteral("Updating remote cleanup..."));
        QTRY_VERIFY_WITH_TIMEOUT(state().statusKind() != StatusKind::working, 30000);
        QCOMPARE(state().statusText(), QStringLiteral("Remote cleanup enabled for files older than 7 days."));
        QCOMPARE(state().statusKind(), StatusKind::success);
        s = state().settings();
        s.cleanupDays = 0;
        state().setSettings(s);
        state().applyCleanupPolicy();
        QTRY_COMPARE_WITH_TIMEOUT(state().statusText(), QStringLiteral("Remote cleanup disabled."), 30000);

        state().setLaunchAtLogin(true);
        QVERIFY(m_f->loginItems.enabled);
        QVERIFY(state().settings().launchAtLogin);
        m_f->loginItems.failure = QStringLiteral("The autostart folder is read-only.");
        state().setLaunchAtLogin(false);
        QCOMPARE(state().statusText(),
                 QStringLiteral("Couldn\u2019t disable launch at login: The autostart folder is read-only."));
        QCOMPARE(state().launchAtLoginError(), m_f->loginItems.failure);
        QVERIFY(state().settings().launchAtLogin); // the wish follows the real state
    }
};

QTEST_GUILESS_MAIN(PasteModeTest)
#include "PasteModeTest.moc"
