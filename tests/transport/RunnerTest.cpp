/*
 * Runs real child processes through SSHUploader and checks what comes back: exit status, output,
 * the stop at the time limit and failures to start. Tasks are awaited through outcomeOf, which
 * turns exceptions into fields that can be checked. The socket tests point the cache folder at a
 * temporary directory, and the last test uses a local SshServer to follow master connections from
 * opening through reuse to closing.
 */
#include "SshServer.h"
#include "TaskOutcome.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Restores XDG_CACHE_HOME when a test that redirects it ends.
class CacheHomeOverride {
public:
    // The old value is read in the initializer list, before the body overwrites the variable. The
    // destructor also runs when a failed QVERIFY or QCOMPARE leaves the test early, so later tests
    // do not inherit the temporary folder.
    explicit CacheHomeOverride(const QString& path)
        : m_previous(qgetenv("XDG_CACHE_HOME")) {
        qputenv("XDG_CACHE_HOME", QFile::encodeName(path));
    }
    ~CacheHomeOverride() { qputenv("XDG_CACHE_HOME", m_previous); }

private:
    QByteArray m_previous;
};

} // namespace

// The child-process runner and connection sharing.
class RunnerTest : public QObject {
    Q_OBJECT

private slots:
    void socketNamedAfterTargetDigest() {
        QTemporaryDir cache;
        CacheHomeOverride override(cache.path());
        Settings settings;
        settings.host = QStringLiteral("abc");

        // With neither user nor port set, the digest covers just "abc", whose SHA-256 begins with
        // ba7816bf.
        QCOMPARE(SSHUploader::controlPath(settings).value(), cache.path() + "/Ferrywick/cm/cm-ba7816bf");
        // The temporary folder starts out empty, so asking for the path is what creates both
        // levels. Each must be open to its owner alone, since whoever can reach the socket can use
        // the connection.
        for (const QString& folder : {cache.path() + "/Ferrywick", cache.path() + "/Ferrywick/cm"}) {
            struct stat info {};
            QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
            QCOMPARE(info.st_mode & 0777, mode_t(0700));
        }
    }

    void noSharingWhenSocketFolderCannotBeMade() {
        QTemporaryDir cache;
        CacheHomeOverride override(cache.path());
        // A plain file takes the name the folder needs, so creating the folder fails whatever
        // rights the test runs with.
        QFile blocker(cache.filePath("Ferrywick"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Settings settings;
        settings.host = QStringLiteral("devbox");

        QVERIFY(!SSHUploader::controlPath(settings));
        // The three Control options are gone and the rest stay: commands still work, each over its
        // own connection.
        const QStringList expected{"-o", "BatchMode=yes",
                                   "-o", "ConnectTimeout=10",
                                   "-o", "StrictHostKeyChecking=accept-new",
                                   "-o", "ServerAliveInterval=4",
                                   "-o", "ServerAliveCountMax=2"};
        QCOMPARE(SSHUploader::sshBaseArgs(settings), expected);
    }

    void statusAndOutput() {
        const QStringList args{"-c", R"(printf 'out\n'; printf 'err' >&2; exit 3)"};
        const auto outcome = outcomeOf(SSHUploader::run("/bin/sh", args, 20));
        QVERIFY(outcome.succeeded());
        // A non-zero exit is an ordinary result and not an exception, and the two output streams
        // are kept apart.
        QCOMPARE(*outcome.value, (ProcessResult{3, "out\n", "err"}));
    }

    void invalidUtf8BecomesEmpty() {
        // \377 is the byte 0xFF, which never occurs in UTF-8. The whole of stdout becomes empty,
        // "ok" included, while stderr is decoded separately and survives.
        const QStringList args{"-c", R"(printf 'ok\377'; printf 'fine' >&2)"};
        const auto outcome = outcomeOf(SSHUploader::run("/bin/sh", args, 20));
        QCOMPARE(*outcome.value, (ProcessResult{0, "", "fine"}));
    }

    void childStoppedAtTimeLimit_data() {
        QTest::addColumn<QString>("script");
        // exec replaces the shell with sleep, so the signal reaches the very process that has to
        // end.
        QTest::addRow("ends on SIGTERM") << "echo started; echo warned >&2; exec sleep 600";
        // This shell ignores SIGTERM and loops on, so a stronger signal has to follow for the run
        // to end.
        QTest::addRow("ignores SIGTERM")
            << "trap '' TERM; echo started; echo warned >&2; while :; do sleep 1; done";
    }

    void childStoppedAtTimeLimit() {
        QFETCH(QString, script);
        const QStringList args{"-c", script};
        QElapsedTimer clock;
        clock.start();
        const auto outcome = outcomeOf(SSHUploader::run("/bin/sh", args, 1));
        // Far below the child's own run time: only the limit and the forced stop can end it.
        QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
        // Status 124 marks the time limit, and what the child printed before it was stopped is
        // still returned.
        QCOMPARE(*outcome.value, (ProcessResult{124, "started\n", "warned\n"}));
    }

    void missingProgramFailsWithoutWaitingForLimit() {
        QElapsedTimer clock;
        clock.start();
        // The limit is an hour and the check below allows a minute, so waiting for a process that
        // never started would be noticed.
        const auto outcome = outcomeOf(SSHUploader::run("/nonexistent/ferrywick/ssh", {}, 3600));
        QVERIFY(clock.elapsed() < 60000);
        QVERIFY(outcome.launchError);
        QVERIFY(!outcome.error->isEmpty());
    }

    void missingSshMakesUploadAndTestFail() {
        SSHUploader uploader("/nonexistent/ferrywick/ssh", "/nonexistent/ferrywick/scp");
        Settings settings;
        settings.host = QStringLiteral("devbox");
        settings.remoteDir = QStringLiteral("/srv/shots");

        const auto upload = outcomeOf(uploader.upload("/etc/hostname", "a.png", settings));
        QVERIFY(upload.error);
        // The same failure takes two forms: upload throws, while testConnection returns normally
        // with a failure that carries the same text. Closing a master succeeds even though ssh
        // cannot be started.
        QCOMPARE(*outcomeOf(uploader.testConnection(settings)).value, Outcome::failure(*upload.error));
        QVERIFY(outcomeOf(uploader.closeMaster(settings)).succeeded());
    }

    void sharedConnectionReusedAndClosedPerTarget() {
        SshServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        SSHUploader uploader(server.sshWrapper(), server.scpWrapper());
        // Both settings reach the same server, but one names the port, so they count as two
        // targets with separate sockets and separate entries in ensuredDirs.
        Settings plain;
        plain.host = server.hostAlias();
        Settings withPort = plain;
        withPort.port = server.port();

        QCOMPARE(*outcomeOf(uploader.testConnection(plain)).value, Outcome::success("Connection OK."));
        QCOMPARE(*outcomeOf(uploader.testConnection(withPort)).value, Outcome::success("Connection OK."));
        const QString dir = server.remoteHome() + "/.ferrywick";
        QCOMPARE(uploader.ensuredDirs(),
                 (QSet<QString>{plain.displayTarget() + "|" + dir, withPort.displayTarget() + "|" + dir}));

        const qint64 master = masterPid(server, plain);
        QVERIFY(master > 0);
        QVERIFY(masterPid(server, withPort) > 0);
        QVERIFY(outcomeOf(uploader.testConnection(plain)).succeeded());
        // The same pid after another test shows that the existing master was used again and not
        // replaced.
        QCOMPARE(masterPid(server, plain), master);

        // From here on the recorded calls belong to closeMaster alone. Without a host it must
        // start no program and leave the remembered folders as they are.
        server.clearInvocations();
        Settings noHost;
        QVERIFY(outcomeOf(uploader.closeMaster(noHost)).succeeded());
        QVERIFY(server.invocations().isEmpty());
        QCOMPARE(uploader.ensuredDirs().size(), 2);

        QVERIFY(outcomeOf(uploader.closeMaster(plain)).succeeded());
        QCOMPARE(server.invocations().size(), 1);
        QCOMPARE(server.invocations().first().mid(server.invocations().first().size() - 3),
                 (QStringList{"-O", "exit", server.hostAlias()}));
        QCOMPARE(masterPid(server, plain), 0);
        QVERIFY(masterPid(server, withPort) > 0);
        // Closing forgets the folders checked for this target only, while its cached home folder
        // stays. The other target keeps both its master and its entry.
        QCOMPARE(uploader.ensuredDirs(), QSet<QString>{withPort.displayTarget() + "|" + dir});
        QCOMPARE(uploader.cachedHome().value(plain.displayTarget()), server.remoteHome());

        // An idle master would otherwise linger for the 120 seconds of ControlPersist.
        QVERIFY(outcomeOf(uploader.closeMaster(withPort)).succeeded());
        QCOMPARE(masterPid(server, withPort), 0);
    }

private:
    // The pid of the master behind the target's control socket, or 0 when none runs.
    static qint64 masterPid(const SshServer& server, const Settings& settings) {
        QProcess check;
        // "-O check" only asks the master behind the socket and opens no connection. ssh answers
        // on standard error with text such as "Master running (pid=1234)", from which 1234 is
        // taken; a failed check gives 0.
        check.start("/usr/bin/ssh",
                    {"-F", server.configPath(), "-o", "ControlPath=" + *SSHUploader::controlPath(settings),
                     "-O", "check", settings.hostTarget()});
        if (!check.waitForFinished(30000) || check.exitCode() != 0)
            return 0;
        static const QRegularExpression pid(QStringLiteral("pid=(\\d+)"));
        return pid.match(QString::fromUtf8(check.readAllStandardError())).captured(1).toLongLong();
    }
};

int runRunnerTest(int argc, char** argv) {
    RunnerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "RunnerTest.moc"
