#include "SshServer.h"
#include "TaskOutcome.h"
#include "TestServers.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace TestServers;

// The cleanup job against a real server and the session user's real crontab. When the tests
// do not run as root, that crontab is the user's own: it is saved first and put back after.
class CleanupTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        const SshServer::RemoteResult saved = m_server.runRemote("crontab -l");
        m_hadCrontab = saved.status == 0;
        m_savedCrontab = saved.standardOutput;
    }

    void cleanupTestCase() {
        if (m_hadCrontab)
            m_server.runRemote("crontab -", m_savedCrontab);
        else
            m_server.runRemote("crontab -r");
    }

    void init() {
        m_server.runRemote("crontab -r");
        m_server.clearInvocations();
    }

    void installReplaceAndRemoveKeepOtherLines() {
        SSHUploader uploader(m_server.sshWrapper(), m_server.scpWrapper());
        Settings settings = settingsFor(m_server, "~/shots");
        const QString dir = m_server.remoteHome() + "/shots";
        const QString script = dir + "/.ferrywick-cleanup.sh";
        const QString marker = SSHUploader::cleanupMarker(settings, dir);
        setCrontab("MAILTO=\"\"\n\n# mine\n5 4 * * * true\n");

        settings.cleanupDays = 7;
        QCOMPARE(*outcomeOf(uploader.updateCleanupPolicy(settings)).value,
                 QStringLiteral("Remote cleanup enabled for files older than 7 days."));
        const QByteArray block = "# Ferrywick cleanup begin " + marker.toUtf8() + "\n17 3 * * * /bin/sh '" +
                                 script.toUtf8() + "' >/dev/null 2>&1\n# Ferrywick cleanup end " +
                                 marker.toUtf8() + "\n";
        QCOMPARE(crontab(), "MAILTO=\"\"\n# mine\n5 4 * * * true\n" + block);
        QVERIFY(readFile(script).contains("\nDAYS=7\n"));
        QCOMPARE(QFileInfo(script).permissions() & 0x7777, QFile::ReadOwner | QFile::WriteOwner |
                                                               QFile::ExeOwner | QFile::ReadUser |
                                                               QFile::WriteUser | QFile::ExeUser);

        settings.cleanupDays = 30;
        QCOMPARE(*outcomeOf(uploader.updateCleanupPolicy(settings)).value,
                 QStringLiteral("Remote cleanup enabled for files older than 30 days."));
        QCOMPARE(crontab(), "MAILTO=\"\"\n# mine\n5 4 * * * true\n" + block);
        QVERIFY(readFile(script).contains("\nDAYS=30\n"));

        settings.cleanupDays = 0;
        QCOMPARE(*outcomeOf(uploader.updateCleanupPolicy(settings)).value,
                 QStringLiteral("Remote cleanup disabled."));
        QCOMPARE(crontab(), QByteArray("MAILTO=\"\"\n# mine\n5 4 * * * true\n"));
        QVERIFY(!QFileInfo::exists(script));
    }

    void removingTheOnlyBlockRemovesCrontab() {
        SSHUploader uploader(m_server.sshWrapper(), m_server.scpWrapper());
        Settings settings = settingsFor(m_server, "~/only");
        settings.cleanupDays = 3;
        QVERIFY(
            outcomeOf(uploader.updateCleanupPolicy(settings)).value->startsWith("Remote cleanup enabled"));
        QVERIFY(m_server.runRemote("crontab -l").status == 0);

        settings.cleanupDays = 0;
        QCOMPARE(*outcomeOf(uploader.updateCleanupPolicy(settings)).value,
                 QStringLiteral("Remote cleanup disabled."));
        QVERIFY(m_server.runRemote("crontab -l").status != 0);
    }

    void periodAboveLimitIsClampedInScriptOnly() {
        SSHUploader uploader(m_server.sshWrapper(), m_server.scpWrapper());
        Settings settings = settingsFor(m_server, "~/long");
        settings.cleanupDays = 5000;
        QCOMPARE(*outcomeOf(uploader.updateCleanupPolicy(settings)).value,
                 QStringLiteral("Remote cleanup enabled for files older than 5000 days."));
        QVERIFY(readFile(m_server.remoteHome() + "/long/.ferrywick-cleanup.sh").contains("\nDAYS=3650\n"));
    }

    void hostWithoutCrontab() {
        SshServer noCron;
        SshServer::Options options;
        options.withoutCrontab = true;
        QVERIFY2(noCron.start(options), qPrintable(noCron.errorString()));
        SSHUploader uploader(noCron.sshWrapper(), noCron.scpWrapper());
        Settings settings = settingsFor(noCron);
        settings.cleanupDays = 7;
        const QString dir = noCron.remoteHome() + "/.ferrywick";

        QCOMPARE(
            *outcomeOf(uploader.updateCleanupPolicy(settings)).value,
            QStringLiteral("Remote cleanup saved, but this host has no cron service, so scheduled deletion "
                           "won't run automatically."));
        QVERIFY(QFileInfo::exists(dir + "/.ferrywick-cleanup.sh"));
        QVERIFY(noCron.runRemote("/usr/bin/crontab -l").status != 0);
        QCOMPARE(*outcomeOf(uploader.configureCleanup(dir, settings)).value, CleanupOutcome::cronMissing);
    }

    void scriptDeletesOnlyOldImagesDirectlyInFolder() {
        SSHUploader uploader(m_server.sshWrapper(), m_server.scpWrapper());
        Settings settings = settingsFor(m_server, "~/aging");
        settings.cleanupDays = 7;
        const QString dir = m_server.remoteHome() + "/aging";
        QVERIFY(
            outcomeOf(uploader.updateCleanupPolicy(settings)).value->startsWith("Remote cleanup enabled"));

        const QStringList old{"old.png",  "old.jpg", "old.jpeg", "old.gif",
                              "old.webp", "OLD.PNG", "old.txt",  "sub/old.png"};
        const QStringList recent{"new.png", "six-days.png"};
        QVERIFY(m_server
                    .runRemote("cd " + SSHUploader::shellQuote(dir) +
                               " && mkdir sub && touch -d '10 days ago' " + old.join(' ') +
                               " && touch new.png && touch -d '6 days ago' six-days.png")
                    .status == 0);

        QVERIFY(outcomeOf(uploader.runCleanupOnce(dir, settings)).succeeded());
        const QStringList kept{"OLD.PNG", "old.txt", "sub/old.png", "new.png", "six-days.png"};
        for (const QString& name : old + recent)
            QVERIFY2(QFileInfo::exists(dir + "/" + name) == kept.contains(name), qPrintable(name));
    }

    void uploadsConfigureBeforeAndCleanAfterCopy() {
        QTemporaryDir local;
        SSHUploader uploader(m_server.sshWrapper(), m_server.scpWrapper());
        Settings settings = settingsFor(m_server, "~/busy");
        settings.cleanupDays = 7;
        const QString file = writeLocalFile(local, "a.png", "x");
        const QString script = SSHUploader::shellQuote(m_server.remoteHome() + "/busy/.ferrywick-cleanup.sh");

        QVERIFY(outcomeOf(uploader.upload(file, "a.png", settings)).succeeded());
        QVERIFY(outcomeOf(uploader.upload(file, "b.png", settings)).succeeded());
        const QStringList once{"ssh set -eu", "scp", "ssh /bin/sh -- " + script};
        const QStringList setup{"ssh printf %s $HOME",
                                "ssh /bin/mkdir -p -- '" + m_server.remoteHome() + "/busy'"};
        QCOMPARE(programsStarted(m_server), setup + once + once);
        QVERIFY(crontab().contains("/busy/.ferrywick-cleanup.sh"));
    }

    void pathsWithShellCharactersScheduledVerbatim() {
        SSHUploader uploader(m_server.sshWrapper(), m_server.scpWrapper());
        const QString name = "$HOME `id` \\ \"q\" 100%";
        Settings settings = settingsFor(m_server, "~/" + name);
        settings.cleanupDays = 7;
        const QString script = m_server.remoteHome() + "/" + name + "/.ferrywick-cleanup.sh";

        QVERIFY(
            outcomeOf(uploader.updateCleanupPolicy(settings)).value->startsWith("Remote cleanup enabled"));
        QString quoted = SSHUploader::shellQuote(script);
        // cron reads an unescaped "%" as a line break.
        quoted.replace("%", "\\%");
        QVERIFY2(crontab().contains(("\n17 3 * * * /bin/sh " + quoted + " >/dev/null 2>&1\n").toUtf8()),
                 crontab().constData());
        QVERIFY(QFileInfo::exists(script));
    }

    void lineBreakInFolderRefused() {
        SSHUploader uploader(m_server.sshWrapper(), m_server.scpWrapper());
        Settings settings = settingsFor(m_server, "/tmp");
        settings.cleanupDays = 7;
        m_server.clearInvocations();
        const auto outcome = outcomeOf(uploader.configureCleanup("/tmp/a\nb", settings));
        QCOMPARE(outcome.error,
                 QStringLiteral("Automatic cleanup needs a remote folder name without line breaks."));
        QVERIFY(m_server.invocations().isEmpty());
    }

private:
    QByteArray crontab() const { return m_server.runRemote("crontab -l").standardOutput; }
    void setCrontab(const QByteArray& content) {
        QCOMPARE(m_server.runRemote("crontab -", content).status, 0);
    }

    SshServer m_server;
    bool m_hadCrontab = false;
    QByteArray m_savedCrontab;
};

int runCleanupTest(int argc, char** argv) {
    CleanupTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "CleanupTest.moc"
