#include "SshServer.h"
#include "TaskOutcome.h"
#include "TestServers.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace TestServers;

namespace {

// Nobody can open a socket for reading, not even root, and it is neither missing nor a folder.
QString makeSocket(const QString& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    if (native.size() >= qsizetype(sizeof address.sun_path))
        return {};
    std::copy(native.begin(), native.end(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound ? path : QString();
}

} // namespace

// Many files through one session, each with its own outcome, against real OpenSSH servers.
class BatchUploadTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(m_server.start(), qPrintable(m_server.errorString())); }

    void init() { m_server.clearInvocations(); }

    void fiftyFilesInFewSessionsEachWithItsOwnOutcome() {
        QTemporaryDir local;
        QVERIFY(QDir(local.path()).mkpath("a") && QDir(local.path()).mkpath("b\nc"));
        const QString unreadable = makeSocket(local.filePath("unreadable.png"));
        QVERIFY(!unreadable.isEmpty());

        QList<BatchFile> files;
        QList<QByteArray> contents;
        QRandomGenerator random(50);
        for (int i = 0; i < 50; ++i) {
            QByteArray bytes(100 * 1024, Qt::Uninitialized);
            random.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
            contents << bytes;
            files << BatchFile{writeLocalFile(local, QStringLiteral("file-%1.bin").arg(i), bytes),
                               QStringLiteral("file-%1.bin").arg(i)};
        }
        files[10] = {unreadable, "unreadable.png"};
        // Names sftp would otherwise split, unescape or expand.
        files[20].filename = "it's \"a\" \\ [x]?*.png";
        // Two local files of one name, given distinct remote names by the caller.
        files[30].localPath = writeLocalFile(local, "a/image.png", contents[30]);
        files[30].filename = "image.png";
        files[31].localPath = writeLocalFile(local, "b\nc/image.png", contents[31]);
        files[31].filename = "image-2.png";

        SSHUploader uploader(m_server.sshWrapper(), m_server.scpWrapper());
        const Settings settings = settingsFor(m_server, "~/batch");
        QList<qsizetype> started;
        const QList<BatchFileOutcome> outcomes = QCoro::waitFor(
            uploader.uploadBatch(files, settings, [&](qsizetype index) { started.append(index); }));

        const QString dir = m_server.remoteHome() + "/batch";
        QCOMPARE(outcomes.size(), 50);
        // Every file that is sent is announced as its copy begins, in order.
        QVERIFY(std::is_sorted(started.begin(), started.end()));
        QCOMPARE(started.size(), 49);
        QCOMPARE(started.last(), 49);
        for (int i = 0; i < 50; ++i) {
            if (i == 10)
                continue;
            QVERIFY2(outcomes[i].uploaded(), qPrintable(QString::number(i) + ": " + outcomes[i].error));
            QCOMPARE(*outcomes[i].result, (UploadResult{dir + "/" + files[i].filename, files[i].filename}));
            QVERIFY2(readFile(outcomes[i].result->remotePath) == contents[i], qPrintable(files[i].filename));
        }
        QVERIFY(!outcomes[10].uploaded());
        QCOMPARE(QDir(dir).entryList(QDir::Files).size(), 49);

        // One kept session for all but the file whose local folder name sftp cannot take: that
        // one goes with scp to a temporary name, then gets its own. The unreadable file is
        // refused before anything starts, and says nothing about the remote folder.
        const QStringList programs = programsStarted(m_server);
        QCOMPARE(programs.size(), 5);
        QCOMPARE(programs.mid(0, 4),
                 (QStringList{"ssh printf %s $HOME", "ssh /bin/mkdir -p -- '" + dir + "'", "sftp", "scp"}));
        QVERIFY(programs.at(4).startsWith("ssh p() {"));
        QVERIFY(uploader.ensuredDirs().contains(settings.displayTarget() + "|" + dir));

        // The failure reads exactly as an upload of that file alone.
        const auto alone = outcomeOf(uploader.upload(files[10].localPath, "unreadable.png", settings));
        QVERIFY(alone.error);
        QCOMPARE(outcomes[10].error, *alone.error);
    }

    void serverWithoutSftpGetsTheFilesOneByOne() {
        SshServer legacy;
        SshServer::Options options;
        options.sftp = false;
        QVERIFY2(legacy.start(options), qPrintable(legacy.errorString()));
        QTemporaryDir local;
        const QList<BatchFile> files{{writeLocalFile(local, "1.png", "one"), "one.png"},
                                     {writeLocalFile(local, "2.png", "two"), "it's two.png"},
                                     {writeLocalFile(local, "3.png", "three"), "three.png"}};
        SSHUploader uploader(legacy.sshWrapper(), legacy.scpWrapper());
        const Settings settings = settingsFor(legacy, "~/old");

        const QList<BatchFileOutcome> outcomes = QCoro::waitFor(uploader.uploadBatch(files, settings));
        QCOMPARE(outcomes.size(), 3);
        for (qsizetype i = 0; i < files.size(); ++i) {
            QVERIFY2(outcomes[i].uploaded(), qPrintable(outcomes[i].error));
            QCOMPARE(readFile(legacy.remoteHome() + "/old/" + files[i].filename),
                     readFile(files[i].localPath));
        }
        // Once refused, SFTP is not tried again for each file.
        const QList<QStringList> calls = legacy.invocations();
        QCOMPARE(calls.size(), 10);
        QCOMPARE(calls.at(2).first(), QStringLiteral("sftp"));
        for (int i = 4; i < 10; i += 2)
            QCOMPARE(calls.at(i).mid(0, 2), (QStringList{"scp", "-O"}));
    }

    void failureBeforeAnyCopyIsEveryFilesOutcome() {
        QTemporaryDir local;
        const QList<BatchFile> files{{writeLocalFile(local, "1.png", "one"), "one.png"},
                                     {writeLocalFile(local, "2.png", "two"), "two.png"}};
        SSHUploader uploader(m_server.sshWrapper(), m_server.scpWrapper());
        Settings settings = settingsFor(m_server);
        settings.port = closedPort();

        const QList<BatchFileOutcome> outcomes = QCoro::waitFor(uploader.uploadBatch(files, settings));
        const BatchFileOutcome refused{std::nullopt, "Connection refused. Check the host and SSH port."};
        QCOMPARE(outcomes, (QList<BatchFileOutcome>{refused, refused}));
        QCOMPARE(programsStarted(m_server), QStringList{"ssh printf %s $HOME"});
    }

private:
    SshServer m_server;
};

int runBatchUploadTest(int argc, char** argv) {
    BatchUploadTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "BatchUploadTest.moc"
