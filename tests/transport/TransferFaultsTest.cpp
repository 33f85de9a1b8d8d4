#include "SshServer.h"
#include "TaskOutcome.h"
#include "TestServers.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

using namespace TestServers;

namespace {

enum class Fault { none, readOnlyFolder, fullDisk, folderRemoved, nameTaken };

// Runs a command on this machine as root (mount), failing the test when it fails.
bool runLocal(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

// What the server can do to a copy, made on a real OpenSSH server, and what the user then sees.
class TransferFaultsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(m_server.start(), qPrintable(m_server.errorString())); }

    void folderFaults_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("message"); // empty: the copy arrives
        QTest::addColumn<QString>("arrivesAs");
        QTest::addRow("folder not writable")
            << Fault::readOnlyFolder << "The remote upload directory is not writable."
            << "";
        QTest::addRow("disk full") << Fault::fullDisk
                                   << "The remote disk is full. Free up space on the server, then try again."
                                   << "";
        QTest::addRow("folder removed between copies") << Fault::folderRemoved << ""
                                                       << "b.png";
        QTest::addRow("name taken by another computer") << Fault::nameTaken << ""
                                                        << "b-2.png";
    }

    // The first copy opens the kept session and confirms the folder; the fault is then made
    // on the server, and the second copy meets it.
    void folderFaults() {
        QFETCH(Fault, fault);
        QFETCH(QString, message);
        QFETCH(QString, arrivesAs);
        const QString folderName = QStringLiteral("faults-%1").arg(int(fault));
        const QString folder = m_server.remoteHome() + "/" + folderName;
        QTemporaryDir local;
        const QByteArray content(200 * 1024, 'x');
        const QString file = writeLocalFile(local, "shot.png", content);
        SSHUploader uploader(m_server.sshWrapper(), m_server.scpWrapper());
        const Settings settings = settingsFor(m_server, "~/" + folderName);
        QVERIFY(outcomeOf(uploader.upload(file, "a.png", settings)).succeeded());

        switch (fault) {
        case Fault::none:
            break;
        case Fault::readOnlyFolder:
            QCOMPARE(m_server.runRemote("chmod 555 " + folder).status, 0);
            break;
        case Fault::fullDisk:
            if (::geteuid() != 0)
                QSKIP("Mounting a small file system for the upload folder needs root.");
            QVERIFY(runLocal("mount", {"-t", "tmpfs", "-o", "size=64k,mode=0777", "tmpfs", folder}));
            break;
        case Fault::folderRemoved:
            QCOMPARE(m_server.runRemote("rm -rf " + folder).status, 0);
            break;
        case Fault::nameTaken:
            QCOMPARE(m_server.runRemote("printf theirs > " + folder + "/b.png").status, 0);
            break;
        }
        const auto second = outcomeOf(uploader.upload(file, "b.png", settings));
        const QStringList left = filesIn(folder);
        if (fault == Fault::fullDisk)
            runLocal("umount", {folder});
        if (fault == Fault::readOnlyFolder)
            m_server.runRemote("chmod 755 " + folder);

        if (message.isEmpty()) {
            QVERIFY2(second.succeeded(), qPrintable(second.error.value_or("")));
            QCOMPARE(second.value->remotePath, folder + "/" + arrivesAs);
            QCOMPARE(readFile(folder + "/" + arrivesAs), content);
        } else {
            QCOMPARE(second.error.value_or(""), message);
        }
        // Nothing half-written stays behind, under any name.
        for (const QString& name : left)
            QVERIFY2(!name.endsWith(".part"), qPrintable(name));
        if (fault == Fault::nameTaken)
            QCOMPARE(readFile(folder + "/b.png"), QByteArray("theirs"));
    }

    // Names the server already has are never replaced, also within one batch; a taken name
    // costs neither the kept session nor the order of the outcomes. The same batch sent again
    // finds every name taken.
    void batchNeverReplaces() {
        const QString folder = m_server.remoteHome() + "/taken";
        QCOMPARE(m_server
                     .runRemote("mkdir -p " + folder + " && cd " + folder +
                                " && printf one > x.png && printf two > x-2.png && printf three > z"
                                " && printf full > q.png && for k in $(seq 2 100); do : > q-$k.png; done")
                     .status,
                 0);
        QTemporaryDir local;
        const QList<BatchFile> files{{writeLocalFile(local, "1", "mine"), "x.png"},
                                     {writeLocalFile(local, "2", "other"), "y.png"},
                                     {writeLocalFile(local, "3", "no extension"), "z"},
                                     {writeLocalFile(local, "4", "no room"), "q.png"},
                                     {writeLocalFile(local, "5", "last"), "w.png"}};
        SSHUploader uploader(m_server.sshWrapper(), m_server.scpWrapper());
        const Settings settings = settingsFor(m_server, "~/taken");

        const QList<QStringList> rounds{{"x-3.png", "y.png", "z-2", "", "w.png"},
                                        {"x-4.png", "y-2.png", "z-3", "", "w-2.png"}};
        for (const QStringList& names : rounds) {
            m_server.clearInvocations();
            QList<qsizetype> ended;
            const auto outcomes = QCoro::waitFor(uploader.uploadBatch(
                files, settings, {}, [&](qsizetype index, const BatchFileOutcome&) { ended.append(index); }));
            QCOMPARE(ended, (QList<qsizetype>{0, 1, 2, 3, 4}));
            for (qsizetype i = 0; i < files.size(); ++i) {
                if (names.at(i).isEmpty()) {
                    QCOMPARE(outcomes.at(i).error, SSHUploader::noFreeNameMessage);
                    continue;
                }
                QVERIFY2(outcomes.at(i).uploaded(), qPrintable(outcomes.at(i).error));
                QCOMPARE(outcomes.at(i).result->remotePath, folder + "/" + names.at(i));
                QCOMPARE(readFile(folder + "/" + names.at(i)), readFile(files.at(i).localPath));
            }
            // One session for the batch (kept from the round before), and one command that
            // gives every refused file its name.
            const QStringList programs = programsStarted(m_server);
            QCOMPARE(programs.count("sftp"), &names == &rounds.first() ? 1 : 0);
            QCOMPARE(programs.filter(QRegularExpression("^ssh p\\(\\)")).size(), 1);
        }
        QCOMPARE(readFile(folder + "/x.png"), QByteArray("one"));
        QCOMPARE(readFile(folder + "/x-2.png"), QByteArray("two"));
        QCOMPARE(readFile(folder + "/z"), QByteArray("three"));
        QCOMPARE(readFile(folder + "/q.png"), QByteArray("full"));
        // Four old files and 99 numbered ones, and eight that arrived; nothing half-written.
        QCOMPARE(filesIn(folder).size(), 4 + 99 + 8);
    }

    // The file-transfer process on the server stops answering while the connection itself is
    // alive: the copy fails with its sentence instead of waiting out the copy limit, and in a
    // batch the files that arrived before keep their outcome.
    void stalledFileServer() {
        SshServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        QTemporaryDir local;
        const QString file = writeLocalFile(local, "shot.png", QByteArray(100 * 1024, 's'));
        SSHUploader uploader(server.sshWrapper(), server.scpWrapper());
        const Settings settings = settingsFor(server, "~/stall");
        QVERIFY(outcomeOf(uploader.upload(file, "first.png", settings)).succeeded());

        server.signalFileTransfers(SIGSTOP);
        const auto single = outcomeOf(uploader.upload(file, "second.png", settings));
        QCOMPARE(single.error.value_or(""), SSHUploader::stalledMessage);

        // In a batch the server stops answering while the second, large file is on its way:
        // the first has arrived and says so at once; the rest fail with the same sentence.
        server.signalFileTransfers(SIGCONT);
        const QString large = writeLocalFile(local, "large.png", QByteArray(64 * 1024 * 1024, 'l'));
        const QList<BatchFile> files{{file, "batch-0.png"}, {large, "batch-1.png"}, {file, "batch-2.png"}};
        QList<qsizetype> ended;
        const auto outcomes = QCoro::waitFor(uploader.uploadBatch(
            files, settings,
            [&](qsizetype index) {
                if (index == 1)
                    server.signalFileTransfers(SIGSTOP);
            },
            [&](qsizetype index, const BatchFileOutcome&) { ended << index; }));
        server.signalFileTransfers(SIGCONT);
        QCOMPARE(ended, (QList<qsizetype>{0, 1, 2}));
        QVERIFY(outcomes.at(0).uploaded());
        QCOMPARE(outcomes.at(1).error, SSHUploader::stalledMessage);
        QCOMPARE(outcomes.at(2).error, SSHUploader::stalledMessage);
        QVERIFY(QFileInfo::exists(server.remoteHome() + "/stall/batch-0.png"));
        QVERIFY(!QFileInfo::exists(server.remoteHome() + "/stall/batch-1.png"));
    }

    // Closing the shared connection (paste mode off, another host, an edited entry) while a
    // copy is on its way ends that copy: it is never sent again over a new connection.
    void closedConnectionEndsTheCopy() {
        QTemporaryDir local;
        const QString large = writeLocalFile(local, "large.png", QByteArray(64 * 1024 * 1024, 'c'));
        SSHUploader uploader(m_server.sshWrapper(), m_server.scpWrapper());
        const Settings settings = settingsFor(m_server, "~/closed");
        const QList<BatchFile> files{{large, "one.png"}, {large, "two.png"}};
        bool closing = false;
        const auto outcomes = QCoro::waitFor(uploader.uploadBatch(files, settings, [&](qsizetype index) {
            if (index == 0 && !closing) {
                closing = true;
                uploader.closeMaster(settings);
            }
        }));
        QCOMPARE(outcomes.at(0).error, SSHUploader::closedMessage);
        QCOMPARE(outcomes.at(1).error, SSHUploader::closedMessage);
        QVERIFY(!QFileInfo::exists(m_server.remoteHome() + "/closed/one.png"));
        QVERIFY(!QFileInfo::exists(m_server.remoteHome() + "/closed/two.png"));
    }

    // A banner is shown on standard error of every fresh connection; lines in it that look
    // like sftp's echoes never make a put look done.
    void bannerWithEchoLines() {
        SshServer server;
        SshServer::Options options;
        options.banner = "Welcome\nsftp> put x\nsftp> # ferrywick 0 0\nsftp> pwd\n";
        QVERIFY2(server.start(options), qPrintable(server.errorString()));
        QTemporaryDir local;
        const QByteArray content(300 * 1024, 'b');
        const QString file = writeLocalFile(local, "shot.png", content);
        SSHUploader uploader(server.sshWrapper(), server.scpWrapper());
        const auto outcome = outcomeOf(uploader.upload(file, "a.png", settingsFor(server, "~/banner")));
        QVERIFY2(outcome.succeeded(), qPrintable(outcome.error.value_or("")));
        QCOMPARE(readFile(server.remoteHome() + "/banner/a.png"), content);
    }

    // A refused key is one failed login: not tried again with scp and scp -O.
    void refusedKeyIsOneLogin() {
        SshServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        QTemporaryDir local;
        const QString file = writeLocalFile(local, "shot.png", "x");
        SSHUploader uploader(server.sshWrapper(), server.scpWrapper());
        Settings settings = settingsFor(server, "/tmp");
        settings.host = server.unauthorizedHostAlias();
        const auto outcome = outcomeOf(uploader.upload(file, "a.png", settings));
        QCOMPARE(outcome.error.value_or(""),
                 QStringLiteral("SSH authentication failed. Confirm your key or agent works in Terminal."));
        QCOMPARE(programsStarted(server).size(), 1);
        QTRY_COMPARE(server.serverLog().count("Connection closed by authenticating user"), 1);
    }

private:
    SshServer m_server;
};

int runTransferFaultsTest(int argc, char** argv) {
    TransferFaultsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "TransferFaultsTest.moc"
