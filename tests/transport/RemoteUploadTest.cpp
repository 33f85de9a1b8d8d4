/*
 * Uploads files through SSHUploader to a live OpenSSH server, then compares the bytes that arrived
 * and the exact programs started to get them there. Counting programs is how the tests see the
 * uploader's memory at work: the home directory, the folders already made, the open SFTP session
 * and a server's refusal of SFTP. Each test makes a new uploader, so these start out empty, while
 * the server and its files are shared; init() clears only the record of invocations. Other tests
 * feed in bad hosts, users or replies and check the message and that nothing was remembered or
 * started.
 */
#include "SshServer.h"
#include "TaskOutcome.h"
#include "TestServers.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace TestServers;

// Remote folders, uploads and connection tests against a real OpenSSH server.
class RemoteUploadTest : public QObject {
    Q_OBJECT

private slots:
    // The server has to run before any _data function is called, because several of them build
    // their rows from its home directory and host names.
    void initTestCase() { QVERIFY2(m_server.start(), qPrintable(m_server.errorString())); }

    void init() { m_server.clearInvocations(); }

    // The last column is the number of programs started: one to ask the server for its home
    // directory, none when the path is absolute and the answer is not needed.
    void resolveRemoteDir_data() {
        const QString home = m_server.remoteHome();
        QTest::addColumn<QString>("remoteDir");
        QTest::addColumn<QString>("resolved");
        QTest::addColumn<int>("programs");
        QTest::addRow("default") << "~/.ferrywick" << home + "/.ferrywick" << 1;
        QTest::addRow("plain relative") << "uploads/img" << home + "/uploads/img" << 1;
        // The home directory itself is not used as the upload folder: a bare tilde gets a
        // subfolder of its own. The next row shows that spaces around the setting are dropped
        // first.
        QTest::addRow("tilde") << "~" << home + "/ferrywick" << 1;
        QTest::addRow("tilde slash") << " ~/ " << home + "/ferrywick" << 1;
        // Two steps up from a home such as /home/u give /x. The row after it climbs further than
        // the path is deep and must stop at the root.
        QTest::addRow("dot dot") << "~/../../x" << QDir::cleanPath(home + "/../../x") << 1;
        QTest::addRow("never above root") << "~/../../../../../../../../x"
                                          << "/x" << 1;
        QTest::addRow("absolute, server not asked") << "/srv/shots/./a/../b//"
                                                    << "/srv/shots/b" << 0;
    }

    void resolveRemoteDir() {
        QFETCH(QString, remoteDir);
        QFETCH(QString, resolved);
        QFETCH(int, programs);
        SSHUploader uploader(m_server.sshWrapper(), m_server.scpWrapper());
        const Settings settings = settingsFor(m_server, remoteDir);

        QCOMPARE(*outcomeOf(uploader.resolveRemoteDir(settings)).value, resolved);
        QCOMPARE(m_server.invocations().size(), programs);
        // Asking again must give the same path without starting another program, since the home
        // directory is remembered after the first answer.
        QCOMPARE(*outcomeOf(uploader.resolveRemoteDir(settings)).value, resolved);
        QCOMPARE(m_server.invocations().size(), programs);
    }

    void uploadsLandByteIdenticalAndFolderIsMadeOnce() {
        QTemporaryDir local;
        QByteArray content(100000, Qt::Uninitialized);
        // The fixed seed gives the same bytes in every run. 100000 / 4 = 25000 words fill the
        // array completely, so no uninitialized byte is left in it.
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(content.data()), content.size() / 4);
        const QString file = writeLocalFile(local, "shot.png", content);
        SSHUploader uploader(m_server.sshWrapper(), m_server.scpWrapper());
        const Settings settings = settingsFor(m_server, "~/first");

        const auto first = outcomeOf(uploader.upload(file, "a.png", settings));
        QVERIFY2(first.succeeded(), qPrintable(first.error.value_or("")));
        const QString remotePath = m_server.remoteHome() + "/first/a.png";
        QCOMPARE(*first.value, (UploadResult{remotePath, "a.png"}));
        QCOMPARE(readFile(remotePath), content);
        // A first upload needs three steps in this order: find the home directory, create the
        // folder in it, then open the SFTP session that carries the copy.
        QCOMPARE(programsStarted(m_server),
                 (QStringList{"ssh printf %s $HOME",
                              "ssh /bin/mkdir -p -- '" + m_server.remoteHome() + "/first'", "sftp"}));

        // The next copy goes through the session the first one opened.
        m_server.clearInvocations();
        QVERIFY(outcomeOf(uploader.upload(file, "b.png", settings)).succeeded());
        QCOMPARE(programsStarted(m_server), QStringList{});
        QCOMPARE(readFile(m_server.remoteHome() + "/first/b.png"), content);

        // Closing the shared connection ends the session too; the next copy opens another.
        QVERIFY(outcomeOf(uploader.closeMaster(settings)).succeeded());
        m_server.clearInvocations();
        QVERIFY(outcomeOf(uploader.upload(file, "c.png", settings)).succeeded());
        // Closing the connection also makes the uploader forget that the folder exists, so mkdir
        // runs again. The home directory is still known, so the printf lookup is missing from this
        // list.
        QCOMPARE(programsStarted(m_server),
                 (QStringList{"ssh /bin/mkdir -p -- '" + m_server.remoteHome() + "/first'", "sftp"}));
        QCOMPARE(readFile(m_server.remoteHome() + "/first/c.png"), content);
    }

    void unreadableLocalFileFailsBeforeAnyProgram() {
        QTemporaryDir local;
        const QString file = writeLocalFile(local, "shot.png", "png");
        SSHUploader uploader(m_server.sshWrapper(), m_server.scpWrapper());
        const Settings settings = settingsFor(m_server, "~/retry");
        // This upload fills the caches and opens the session, so that the failure below has
        // something it could wrongly throw away.
        QVERIFY(outcomeOf(uploader.upload(file, "a.png", settings)).succeeded());
        // The entry joins the target and the resolved folder with "|", so the same folder on two
        // targets counts as two.
        const QString key = settings.displayTarget() + "|" + m_server.remoteHome() + "/retry";

        m_server.clearInvocations();
        const auto failed = outcomeOf(uploader.upload(local.filePath("missing.png"), "b.png", settings));
        QCOMPARE(failed.error.value_or(""), SSHUploader::unreadableMessage("missing.png"));
        QCOMPARE(programsStarted(m_server), QStringList{});
        // Nothing was wrong with the folder: the next copy goes straight through the session.
        QVERIFY(uploader.ensuredDirs().contains(key));
        QVERIFY(outcomeOf(uploader.upload(file, "c.png", settings)).succeeded());
        QCOMPARE(programsStarted(m_server), QStringList{});
    }

    void foldersThatNeedQuoting_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mkdirArgument");
        const QString home = m_server.remoteHome();
        // A single quote cannot stand inside single quotes. The quoting closes them, adds the
        // quote in double quotes and opens them again, so it's becomes 'it'"'"'s'.
        QTest::addRow("single quote") << "it's"
                                      << "/bin/mkdir -p -- '" + home + "/it'\"'\"'s'";
        QTest::addRow("spaces") << "with  two spaces"
                                << "/bin/mkdir -p -- '" + home + "/with  two spaces'";
        // If a shell ever interpreted this name, files called pwned and pwned2 would appear, which
        // the test looks for.
        QTest::addRow("shell syntax") << "$(touch pwned);`touch pwned2`"
                                      << "/bin/mkdir -p -- '" + home + "/$(touch pwned);`touch pwned2`'";
    }

    void foldersThatNeedQuoting() {
        QFETCH(QString, name);
        QFETCH(QString, mkdirArgument);
        QTemporaryDir local;
        const QString file = writeLocalFile(local, "shot.png", "content");
        SSHUploader uploader(m_server.sshWrapper(), m_server.scpWrapper());
        const Settings settings = settingsFor(m_server, "~/" + name);

        const auto outcome = outcomeOf(uploader.upload(file, "it's a.png", settings));
        QVERIFY2(outcome.succeeded(), qPrintable(outcome.error.value_or("")));
        QCOMPARE(outcome.value->remotePath, m_server.remoteHome() + "/" + name + "/it's a.png");
        QCOMPARE(readFile(outcome.value->remotePath), QByteArray("content"));
        // Invocation 0 is the home lookup and invocation 1 the mkdir; its last argument is the
        // whole remote command as ssh receives it.
        QCOMPARE(m_server.invocations().at(1).last(), mkdirArgument);
        // Remote commands start in the home directory, so that is where the touch commands would
        // have left their files.
        QVERIFY(QDir(m_server.remoteHome()).entryList(QStringList{"pwned*"}, QDir::AllEntries).isEmpty());
    }

    void serverWithoutSftpReachedThroughLegacyProtocol() {
        SshServer legacy;
        SshServer::Options options;
        options.sftp = false;
        QVERIFY2(legacy.start(options), qPrintable(legacy.errorString()));
        QTemporaryDir local;
        const QString file = writeLocalFile(local, "shot.png", "legacy bytes");
        SSHUploader uploader(legacy.sshWrapper(), legacy.scpWrapper());
        // The space and the quote in the folder name show that the older protocol needs the path
        // quoted for the remote shell too.
        const Settings settings = settingsFor(legacy, "~/old scp/it's");

        const auto outcome = outcomeOf(uploader.upload(file, "a b.png", settings));
        QVERIFY2(outcome.succeeded(), qPrintable(outcome.error.value_or("")));
        const QString remotePath = legacy.remoteHome() + "/old scp/it's/a b.png";
        QCOMPARE(outcome.value->remotePath, remotePath);
        QCOMPARE(readFile(remotePath), QByteArray("legacy bytes"));

        // The session's refusal is confirmed once without the shared connection, where the
        // server's own words can be heard; then scp -O to a temporary name, which is given its
        // own name without replacing anything.
        const QList<QStringList> calls = legacy.invocations();
        // Six calls: the home lookup, mkdir, the refused sftp, the confirming ssh, scp and the
        // final naming.
        QCOMPARE(calls.size(), 6);
        QCOMPARE(calls.at(2).first(), QStringLiteral("sftp"));
        QVERIFY(calls.at(3).contains("-s") && calls.at(3).contains("ControlPath=none"));
        QCOMPARE(calls.at(4).mid(0, 2), (QStringList{"scp", "-O"}));
        // The closing quote belongs to the expected text, because the target is handed to scp
        // already quoted.
        QVERIFY(calls.at(4).last().endsWith(".part'"));
        // Dropping four characters takes ".png" off the path. The naming command gets the part
        // before it and the ending as two separate arguments.
        QVERIFY(calls.at(5).last().contains(SSHUploader::shellQuote(remotePath.chopped(4)) + " '.png'"));

        // The refusal is remembered: later copies go straight to scp.
        legacy.clearInvocations();
        QVERIFY(outcomeOf(uploader.upload(file, "c.png", settings)).succeeded());
        const QStringList programs = programsStarted(legacy);
        // Only the copy and the naming are left: no home lookup, no mkdir and no new attempt at
        // SFTP.
        QCOMPARE(programs.size(), 2);
        QCOMPARE(programs.first(), QStringLiteral("scp"));
        QVERIFY(programs.last().startsWith("ssh p() {"));
        QCOMPARE(readFile(legacy.remoteHome() + "/old scp/it's/c.png"), QByteArray("legacy bytes"));
    }

    void connectionFailuresGiveTheirMessage_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("message");
        // A port of 0 in this table means that the test keeps the server's real port. Only the
        // first row needs another one, where nothing listens.
        QTest::addRow("refused port")
            << m_server.hostAlias() << closedPort() << "Connection refused. Check the host and SSH port.";
        QTest::addRow("rejected key")
            << m_server.unauthorizedHostAlias() << 0
            << "SSH authentication failed. Confirm your key or agent works in Terminal.";
        // Names ending in .invalid are reserved and never resolve, so this row needs no network to
        // fail.
        QTest::addRow("unknown host name")
            << "no-such-host.invalid" << 0 << "Could not reach that SSH host. Check the hostname or network.";
    }

    void connectionFailuresGiveTheirMessage() {
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, message);
        QTemporaryDir local;
        SSHUploader uploader(m_server.sshWrapper(), m_server.scpWrapper());
        Settings settings = settingsFor(m_server);
        settings.host = host;
        if (port)
            settings.port = port;

        // The same cause must read the same in both places, although testConnection delivers it as
        // the value of a finished task and upload as the task's error.
        QCOMPARE(*outcomeOf(uploader.testConnection(settings)).value, Outcome::failure(message));
        const auto upload =
            outcomeOf(uploader.upload(writeLocalFile(local, "a.png", "x"), "a.png", settings));
        QCOMPARE(upload.error, message);
        // After a failure neither the home directory nor the folder may be remembered, or a later
        // try would skip steps that never worked.
        QVERIFY(uploader.cachedHome().isEmpty());
        QVERIFY(uploader.ensuredDirs().isEmpty());
    }

    void optionLikeTargetsRefusedBeforeAnyProgram_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("message");
        // ssh would take a target that begins with "-" as an option. The leading space shows that
        // the host is trimmed before the check, so a space cannot hide the dash.
        QTest::addRow("host") << " -oProxyCommand=touch /tmp/x"
                              << ""
                              << "The host name must not begin with “-”.";
        QTest::addRow("user") << "devbox"
                              << "-oProxyCommand=x"
                              << "The user name must not begin with “-”.";
    }

    void optionLikeTargetsRefusedBeforeAnyProgram() {
        QFETCH(QString, host);
        QFETCH(QString, user);
        QFETCH(QString, message);
        SSHUploader uploader(m_server.sshWrapper(), m_server.scpWrapper());
        // An absolute folder needs no home lookup, so the refusal cannot depend on that step being
        // reached.
        Settings settings = settingsFor(m_server, "/srv/absolute");
        settings.host = host;
        settings.username = user;

        QCOMPARE(outcomeOf(uploader.upload("/etc/hostname", "a.png", settings)).error, message);
        QCOMPARE(*outcomeOf(uploader.testConnection(settings)).value, Outcome::failure(message));
        QCOMPARE(*outcomeOf(uploader.updateCleanupPolicy(settings)).value, Outcome::failure(message));
        // Closing is no error for such a target: there can be no connection to close, and no
        // program is started to find out.
        QVERIFY(outcomeOf(uploader.closeMaster(settings)).succeeded());
        QVERIFY(m_server.invocations().isEmpty());
    }

    void missingHost() {
        SSHUploader uploader(m_server.sshWrapper(), m_server.scpWrapper());
        Settings settings = settingsFor(m_server);
        // A host made only of white space counts as none. upload also sets missingHost, so its
        // caller can tell this case from other errors, and its message points to Settings; the
        // other two calls use a shorter text.
        settings.host = QStringLiteral(" \n");

        const auto upload = outcomeOf(uploader.upload("/etc/hostname", "a.png", settings));
        QVERIFY(upload.missingHost);
        QCOMPARE(*upload.error, QStringLiteral("Enter an SSH host in Settings first."));
        const Outcome refused = Outcome::failure(QStringLiteral("Enter an SSH host first."));
        QCOMPARE(*outcomeOf(uploader.testConnection(settings)).value, refused);
        QCOMPARE(*outcomeOf(uploader.updateCleanupPolicy(settings)).value, refused);
        QVERIFY(m_server.invocations().isEmpty());
    }

    void blankHomeLookupFailsAndCachesNothing() {
        QTemporaryDir bin;
        // This ssh succeeds but prints only a space, a line break, a tab and a space. A zero exit
        // status is therefore not enough: the reply must hold something after trimming, or uploads
        // would go to a path built from nothing.
        const QString fakeSsh = writeLocalFile(bin, "ssh", "#!/bin/sh\nprintf ' \\n\\t '\n");
        QFile::setPermissions(fakeSsh, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // No copy may be tried after the failed lookup; /bin/false stands in for scp and would
        // fail if it were called.
        SSHUploader uploader(fakeSsh, "/bin/false");
        const Settings settings = settingsFor(m_server);
        const QString message = QStringLiteral("Could not resolve the remote home directory.");

        QCOMPARE(outcomeOf(uploader.upload("/etc/hostname", "a.png", settings)).error, message);
        QVERIFY(uploader.cachedHome().isEmpty());
        QCOMPARE(*outcomeOf(uploader.testConnection(settings)).value, Outcome::failure(message));
        QVERIFY(uploader.ensuredDirs().isEmpty());
    }

    void testConnectionCreatesFolderEveryTime() {
        SSHUploader uploader(m_server.sshWrapper(), m_server.scpWrapper());
        // Two levels deep, so the missing parent has to be created as well.
        const Settings settings = settingsFor(m_server, "~/probe/deep");
        const QString dir = m_server.remoteHome() + "/probe/deep";

        QCOMPARE(*outcomeOf(uploader.testConnection(settings)).value, Outcome::success("Connection OK."));
        QVERIFY(QFileInfo(dir).isDir());
        QVERIFY(uploader.ensuredDirs().contains(settings.displayTarget() + "|" + dir));
        // Deletes the folder without the uploader knowing, so its entry in ensuredDirs is now out
        // of date.
        QVERIFY(QDir().rmdir(dir));

        m_server.clearInvocations();
        QCOMPARE(*outcomeOf(uploader.testConnection(settings)).value, Outcome::success("Connection OK."));
        // A connection test ignores that entry and runs mkdir again, so it reports on the folder
        // as it is now. The home directory does come from memory, so no lookup is listed.
        QCOMPARE(programsStarted(m_server), (QStringList{"ssh true", "ssh /bin/mkdir -p -- '" + dir + "'"}));
        QVERIFY(QFileInfo(dir).isDir());
    }

private:
    SshServer m_server;
};

// Lets a main function elsewhere run this class; the result is zero when no test failed.
int runRemoteUploadTest(int argc, char** argv) {
    RemoteUploadTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "RemoteUploadTest.moc"
