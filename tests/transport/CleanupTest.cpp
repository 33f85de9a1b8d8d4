/*
 * Turns SSHUploader's scheduled image cleanup on and off on a live SSH server and checks what is
 * left there: the account's crontab, the cleanup script in the upload folder and the reported
 * message. The policy goes through updateCleanupPolicy, where a positive cleanupDays installs the
 * job and zero removes it. The tests share one server and one account, and so one crontab, which
 * init() clears before each of them; two tests start a server of their own to get a missing or
 * differently worded crontab. Each test builds its own uploader, so nothing an uploader remembers
 * passes from one test to the next.
 */
#include "SshServer.h"
#include "TaskOutcome.h"
#include "TestServers.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace TestServers;

// The cleanup job against a real server and the real crontab of the dedicated test account,
// never the crontab of the person running the tests.
class CleanupTest : public QObject {
    Q_OBJECT

private slots:
    // A skip in initTestCase keeps Qt Test from running the test functions below, so without the
    // dedicated account none of them gets to change a crontab.
    void initTestCase() {
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        if (!m_server.usesDedicatedAccount())
            QSKIP("The cleanup tests change a crontab, so they run only as root, on the dedicated test "
                  "account.");
    }

    void cleanupTestCase() { m_server.runRemote("crontab -r"); }

    // The mode comes back first because unreadableCrontabIsLeftAlone takes it away and may stop at
    // a failed check before restoring it. Results are ignored here, since there may be no table to
    // change or remove. Clearing the invocations last keeps this preparation out of what a test
    // counts.
    void init() {
        QFile::setPermissions(spoolFile(), QFile::ReadOwner | QFile::WriteOwner);
        m_server.runRemote("crontab -r");
        m_server.clearInvocations();
    }

    void installReplaceAndRemoveKeepOtherLines() {
        SSHUploader uploader(m_server.sshWrapper(), m_server.scpWrapper());
        Settings settings = settingsFor(m_server, "~/shots");
        const QString dir = m_server.remoteHome() + "/shots";
        const QString script = dir + "/.ferrywick-cleanup.sh";
        // The marker comes from the settings and the resolved folder. It stands in both the begin
        // and the end line, and that is how a later call finds the block that belongs to this
        // folder.
        const QString marker = SSHUploader::cleanupMarker(settings, dir);
        // Every line that is not ours stays byte for byte, blank lines and comments included.
        const QByteArray mine = "MAILTO=\"\"\n\n# mine\n\n5 4 * * * true\n  \n";
        setCrontab(mine);

        settings.cleanupDays = 7;
        QCOMPARE(*outcomeOf(uploader.updateCleanupPolicy(settings)).value,
                 Outcome::success(QStringLiteral("Remote cleanup enabled for files older than 7 days.")));
        // The expected block is three lines: begin, the schedule (03:17 every day) and end. It is
        // appended straight after the existing lines, with no blank line between, and the script
        // path is single-quoted for the shell.
        const QByteArray block = "# Ferrywick cleanup begin " + marker.toUtf8() + "\n17 3 * * * /bin/sh '" +
                                 script.toUtf8() + "' >/dev/null 2>&1\n# Ferrywick cleanup end " +
                                 marker.toUtf8() + "\n";
        QCOMPARE(crontab(), mine + block);
        QVERIFY(readFile(script).contains("\nDAYS=7\n"));
        // Each hex digit of the mask holds read, write and execute for one party: owner, current
        // user, group, others. The expected value is 0x7700, so group and others must have no
        // access at all, which is mode 0700 on disk.
        QCOMPARE(QFileInfo(script).permissions() & 0x7777, QFile::ReadOwner | QFile::WriteOwner |
                                                               QFile::ExeOwner | QFile::ReadUser |
                                                               QFile::WriteUser | QFile::ExeUser);

        settings.cleanupDays = 30;
        QCOMPARE(*outcomeOf(uploader.updateCleanupPolicy(settings)).value,
                 Outcome::success(QStringLiteral("Remote cleanup enabled for files older than 30 days.")));
        // The number of days stands only in the script. Going from 7 to 30 therefore rewrites DAYS
        // there and leaves the crontab block exactly as it was, without adding a second one.
        QCOMPARE(crontab(), mine + block);
        QVERIFY(readFile(script).contains("\nDAYS=30\n"));

        // Zero days means off: the block and the script both go, and the lines around the block
        // come back unchanged, down to the last one, which holds only spaces.
        settings.cleanupDays = 0;
        QCOMPARE(*outcomeOf(uploader.updateCleanupPolicy(settings)).value,
                 Outcome::success(QStringLiteral("Remote cleanup disabled.")));
        QCOMPARE(crontab(), mine);
        QVERIFY(!QFileInfo::exists(script));
    }

    // A table that cannot be read is not an empty one: nothing is installed over it.
    void unreadableCrontabIsLeftAlone() {
        SSHUploader uploader(m_server.sshWrapper(), m_server.scpWrapper());
        Settings settings = settingsFor(m_server, "~/shots");
        const QByteArray mine = "# mine\n5 4 * * * true\n";
        setCrontab(mine);
        // With every permission bit gone the table still exists but the account cannot list it,
        // which must not be taken for having no table.
        QVERIFY(QFile::setPermissions(spoolFile(), {}));

        // Turning the job on and turning it off both have to read the table before changing it, so
        // 7 and 0 must fail in the same way.
        for (int days : {7, 0}) {
            settings.cleanupDays = days;
            const Outcome outcome = *outcomeOf(uploader.updateCleanupPolicy(settings)).value;
            const QString message = outcome.message;
            QVERIFY(!outcome.ok);
            // The part in brackets is the server's own wording and may differ between systems, so
            // only the fixed text around it is compared.
            QVERIFY2(message.startsWith("Could not read your crontab on the server (") &&
                         message.endsWith("), so Ferrywick left it and the cleanup job unchanged."),
                     qPrintable(message));
        }
        QVERIFY(!QFileInfo::exists(m_server.remoteHome() + "/shots/.ferrywick-cleanup.sh"));
        // The mode has to be restored before the comparison, because crontab() lists the table as
        // the same account that was just shut out.
        QVERIFY(QFile::setPermissions(spoolFile(), QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(crontab(), mine);
    }

    // Our begin line without its end: everything after it may be the user's, so nothing is changed.
    void beginLineWithoutEndIsRefused() {
        SSHUploader uploader(m_server.sshWrapper(), m_server.scpWrapper());
        Settings settings = settingsFor(m_server, "~/shots");
        const QString dir = m_server.remoteHome() + "/shots";
        // The line must carry the very marker the uploader computes for this folder; with another
        // marker it would be just one more foreign line.
        const QByteArray begin =
            "# Ferrywick cleanup begin " + SSHUploader::cleanupMarker(settings, dir).toUtf8();
        const QByteArray mine = "# mine\n" + begin + "\n17 3 * * * /bin/sh old.sh\n\n5 4 * * * true\n";
        setCrontab(mine);

        // Neither direction may guess where the block stops: enabling would have to replace it and
        // disabling would have to cut it out. The final check covers both rounds, since the table
        // must still equal the text set before the loop.
        for (int days : {7, 0}) {
            settings.cleanupDays = days;
            QCOMPARE(*outcomeOf(uploader.updateCleanupPolicy(settings)).value,
                     Outcome::failure("Your crontab on the server has the line \"" + begin +
                                      "\" without its end line, so Ferrywick left it unchanged. Remove that "
                                      "line with crontab -e, then try again."));
        }
        QCOMPARE(crontab(), mine);
        QVERIFY(!QFileInfo::exists(dir + "/.ferrywick-cleanup.sh"));
    }

    // A table crontab refuses to install is reported as a failure, and the old one stays.
    void tableThatCannotBeInstalledIsNoSuccess() {
        SSHUploader uploader(m_server.sshWrapper(), m_server.scpWrapper());
        Settings settings = settingsFor(m_server, "~/shots");
        settings.cleanupDays = 7;
        // Written past crontab's own check, as an old or hand-edited table can be.
        const QByteArray mine = "not a schedule line\n# mine\n";
        // Installing a valid table first makes crontab create the spool file with the owner and
        // mode it expects. writeSpoolFile then replaces only the content of that file.
        setCrontab("# placeholder\n");
        QVERIFY(writeSpoolFile(mine));
        // Listing does not check the syntax, so the bad line is read back as it is. This shows
        // that the update below fails at installing and not at reading.
        QCOMPARE(crontab(), mine);

        // The new table would keep the user's bad first line in front of the added block, so
        // crontab turns down the whole of it.
        const Outcome outcome = *outcomeOf(uploader.updateCleanupPolicy(settings)).value;
        QVERIFY2(!outcome.ok, qPrintable(outcome.message));
        QCOMPARE(crontab(), mine);
    }

    // HOME is a placeholder that the test replaces with the account's home directory. The second
    // column is the path the message must name, in its cleaned form: HOME/./ is reported as HOME.
    void ownFolderRequired_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("named");
        QTest::addRow("home folder") << "HOME"
                                     << "HOME";
        QTest::addRow("home folder, other spelling") << "HOME/./"
                                                     << "HOME";
        QTest::addRow("root folder") << "/"
                                     << "/";
    }

    // Cleanup deletes every old image directly in its folder: never where the user's own are.
    void ownFolderRequired() {
        QFETCH(QString, folder);
        QFETCH(QString, named);
        const QString home = m_server.remoteHome();
        folder.replace("HOME", home);
        named.replace("HOME", home);
        SSHUploader uploader(m_server.sshWrapper(), m_server.scpWrapper());
        Settings settings = settingsFor(m_server, folder);
        settings.cleanupDays = 7;
        const QByteArray picture = "keep me";
        const QString picturePath = home + "/holiday.png";
        // The picture is 30 days old and the limit is 7, so a cleanup run in this folder would
        // delete it. It is made on the server so that it belongs to the account, which could then
        // remove it.
        QVERIFY(m_server.runRemote("printf 'keep me' > ~/holiday.png && touch -d '30 days ago' ~/holiday.png")
                    .status == 0);

        QCOMPARE(
            *outcomeOf(uploader.updateCleanupPolicy(settings)).value,
            Outcome::failure("Automatic cleanup deletes old images in the upload folder, so it can't be used "
                             "with " +
                             named +
                             ", which holds more than Ferrywick's uploads. Choose a folder of its own, such "
                             "as ~/.ferrywick, then turn cleanup on again."));
        // init() removed the table, so a failing crontab -l shows that the refused policy did not
        // install one.
        QVERIFY(m_server.runRemote("crontab -l").status != 0);
        // Running the cleanup directly is tried as well, because it does not go through the policy
        // update and has to refuse the folder by itself.
        QVERIFY(!outcomeOf(uploader.runCleanupOnce(named, settings)).succeeded());
        QCOMPARE(readFile(picturePath), picture);

        // Turning cleanup off stays possible for a folder that may not be cleaned, so a user with
        // such a setting is not stuck with an error.
        settings.cleanupDays = 0;
        QCOMPARE(*outcomeOf(uploader.updateCleanupPolicy(settings)).value,
                 Outcome::success(QStringLiteral("Remote cleanup disabled.")));
        // The home directory is shared by the tests of this class, so the picture must not stay
        // behind.
        m_server.runRemote("rm -f ~/holiday.png");
    }

    // When the block was all the table held, the table itself is removed instead of an empty one
    // being installed. crontab -l tells the two apart: it fails without a table and succeeds with
    // an empty one.
    void removingTheOnlyBlockRemovesCrontab() {
        SSHUploader uploader(m_server.sshWrapper(), m_server.scpWrapper());
        Settings settings = settingsFor(m_server, "~/only");
        settings.cleanupDays = 3;
        QVERIFY(outcomeOf(uploader.updateCleanupPolicy(settings)).value->ok);
        QVERIFY(m_server.runRemote("crontab -l").status == 0);

        settings.cleanupDays = 0;
        QCOMPARE(*outcomeOf(uploader.updateCleanupPolicy(settings)).value,
                 Outcome::success(QStringLiteral("Remote cleanup disabled.")));
        QVERIFY(m_server.runRemote("crontab -l").status != 0);
    }

    // The message repeats the 5000 days the user chose, while the script works with the limit:
    // DAYS is 3650, the smaller of the two.
    void periodAboveLimitIsClampedInScriptOnly() {
        SSHUploader uploader(m_server.sshWrapper(), m_server.scpWrapper());
        Settings settings = settingsFor(m_server, "~/long");
        settings.cleanupDays = 5000;
        QCOMPARE(*outcomeOf(uploader.updateCleanupPolicy(settings)).value,
                 Outcome::success(QStringLiteral("Remote cleanup enabled for files older than 5000 days.")));
        QVERIFY(readFile(m_server.remoteHome() + "/long/.ferrywick-cleanup.sh").contains("\nDAYS=3650\n"));
    }

    // A missing crontab is not an error for the user: the policy is saved, the script is written,
    // and the message says that nothing will run it on a schedule.
    void hostWithoutCrontab() {
        SshServer noCron;
        SshServer::Options options;
        options.withoutCrontab = true;
        QVERIFY2(noCron.start(options), qPrintable(noCron.errorString()));
        SSHUploader uploader(noCron.sshWrapper(), noCron.scpWrapper());
        Settings settings = settingsFor(noCron);
        settings.cleanupDays = 7;
        const QString dir = noCron.remoteHome() + "/.ferrywick";

        QCOMPARE(*outcomeOf(uploader.updateCleanupPolicy(settings)).value,
                 Outcome::success(QStringLiteral(
                     "Remote cleanup saved, but this host has no cron service, so scheduled deletion "
                     "won't run automatically.")));
        QVERIFY(QFileInfo::exists(dir + "/.ferrywick-cleanup.sh"));
        // The full path keeps this check independent of the PATH that a remote command gets.
        QVERIFY(noCron.runRemote("/usr/bin/crontab -l").status != 0);
        // configureCleanup returns the finer result, cronMissing, which updateCleanupPolicy turns
        // into the success message with its warning.
        QCOMPARE(*outcomeOf(uploader.configureCleanup(dir, settings)).value, CleanupOutcome::cronMissing);
    }

    // Crontabs that say "no crontab yet" in other words than Debian's (whose busybox has no
    // crontab applet), stood in for by a program that answers -l as they do and keeps what it
    // is given in its HOME: an empty table takes the job's block, and giving it up leaves
    // none. Any other failure to read is no empty table.
    void noCrontabYetInOtherWordings_data() {
        QTest::addColumn<QByteArray>("wording"); // printf format, %s the user
        // Whether the wording means that there is no table yet. The first and third rows both
        // begin with "can't open", so the reason after the user name has to decide, not the start
        // of the line.
        QTest::addColumn<bool>("empty");
        QTest::addRow("BusyBox") << QByteArray("crontab: can't open '%s': No such file or directory") << true;
        QTest::addRow("BSD") << QByteArray("crontab: no crontab for %s") << true;
        QTest::addRow("not readable") << QByteArray("crontab: can't open '%s': Permission denied") << false;
    }

    void noCrontabYetInOtherWordings() {
        QFETCH(QByteArray, wording);
        QFETCH(bool, empty);
        SshServer server;
        SshServer::Options options;
        // With -l the script prints the table if there is one; otherwise it writes the wording to
        // standard error and exits with 1, as a crontab without a table does. The wording is put
        // inside double quotes as a printf format, so it may contain single quotes but no double
        // ones. A table can be installed from standard input or from a named file.
        options.crontabStandIn = "#!/bin/sh\n"
                                 "table=\"$HOME/stand-in-crontab\"\n"
                                 "case \"$1\" in\n"
                                 "-l) [ -f \"$table\" ] && exec cat -- \"$table\"\n"
                                 "    printf \"" +
                                 wording +
                                 "\\n\" \"$(id -un)\" >&2; exit 1 ;;\n"
                                 "-r) rm -f -- \"$table\" ;;\n"
                                 "-) cat >\"$table\" ;;\n"
                                 "*) cat -- \"$1\" >\"$table\" ;;\n"
                                 "esac\n";
        QVERIFY2(server.start(options), qPrintable(server.errorString()));
        const QString table = server.remoteHome() + "/stand-in-crontab";
        const SshServer::RemoteResult listed = server.runRemote("crontab -l");
        QCOMPARE(listed.status, 1);
        // After ssh's own notice of the new host key.
        const QByteArray said = QByteArray(wording).replace("%s", server.remoteUser().toUtf8()) + '\n';
        QVERIFY2(listed.standardError.endsWith('\n' + said), listed.standardError.constData());

        SSHUploader uploader(server.sshWrapper(), server.scpWrapper());
        Settings settings = settingsFor(server, "~/shots");
        const QString dir = server.remoteHome() + "/shots";
        const QString script = dir + "/.ferrywick-cleanup.sh";
        settings.cleanupDays = 7;
        const Outcome enabled = *outcomeOf(uploader.updateCleanupPolicy(settings)).value;
        // For "Permission denied" the message passes on the server's words, and neither a table
        // nor a script may appear.
        if (!empty) {
            QVERIFY(!enabled.ok);
            QVERIFY2(
                enabled.message.startsWith("Could not read your crontab on the server (crontab: can't open"),
                qPrintable(enabled.message));
            QVERIFY(!QFileInfo::exists(table));
            QVERIFY(!QFileInfo::exists(script));
            return;
        }
        QCOMPARE(enabled,
                 Outcome::success(QStringLiteral("Remote cleanup enabled for files older than 7 days.")));
        const QString marker = SSHUploader::cleanupMarker(settings, dir);
        // Starting from no table, the result is the block alone, with no blank line or error text
        // before it.
        QCOMPARE(readFile(table), "# Ferrywick cleanup begin " + marker.toUtf8() + "\n17 3 * * * /bin/sh '" +
                                      script.toUtf8() + "' >/dev/null 2>&1\n# Ferrywick cleanup end " +
                                      marker.toUtf8() + "\n");

        settings.cleanupDays = 0;
        QCOMPARE(*outcomeOf(uploader.updateCleanupPolicy(settings)).value,
                 Outcome::success(QStringLiteral("Remote cleanup disabled.")));
        // Removing the only block has to go through crontab -r, since installing an empty table
        // would leave an empty file here.
        QVERIFY(!QFileInfo::exists(table));
        QVERIFY(!QFileInfo::exists(script));
    }

    void scriptDeletesOnlyOldImagesDirectlyInFolder() {
        SSHUploader uploader(m_server.sshWrapper(), m_server.scpWrapper());
        Settings settings = settingsFor(m_server, "~/aging");
        settings.cleanupDays = 7;
        const QString dir = m_server.remoteHome() + "/aging";
        QVERIFY(outcomeOf(uploader.updateCleanupPolicy(settings)).value->ok);

        // Eight old files, of which the first five must go. The other three each miss one
        // condition: OLD.PNG has an upper-case ending, old.txt is no image, and sub/old.png is not
        // directly in the folder.
        const QStringList old{"old.png",  "old.jpg", "old.jpeg", "old.gif",
                              "old.webp", "OLD.PNG", "old.txt",  "sub/old.png"};
        const QStringList recent{"new.png", "six-days.png"};
        // The folder sub must exist before touch can create a file in it. The names are joined
        // without quotes, so none may hold a space. Ages of 10 and 6 days lie on either side of
        // the 7-day limit.
        QVERIFY(m_server
                    .runRemote("cd " + SSHUploader::shellQuote(dir) +
                               " && mkdir sub && touch -d '10 days ago' " + old.join(' ') +
                               " && touch new.png && touch -d '6 days ago' six-days.png")
                    .status == 0);

        QVERIFY(outcomeOf(uploader.runCleanupOnce(dir, settings)).succeeded());
        const QStringList kept{"OLD.PNG", "old.txt", "sub/old.png", "new.png", "six-days.png"};
        // Existence must equal membership in kept, so a file wrongly deleted and a file wrongly
        // left both fail. For old.gif both sides are false; for OLD.PNG both are true.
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
        // The home lookup and the folder creation happen once for both uploads, as the uploader
        // remembers their results.
        const QStringList setup{"ssh printf %s $HOME",
                                "ssh /bin/mkdir -p -- '" + m_server.remoteHome() + "/busy'"};
        // The second copy goes through the SFTP session the first one opened.
        const QStringList first{"ssh set -eu", "sftp", "ssh /bin/sh -- " + script};
        const QStringList second{"ssh set -eu", "ssh /bin/sh -- " + script};
        // The order matters: the job is set up before the copy, and the script runs after it. Both
        // steps are repeated for the second upload.
        QCOMPARE(programsStarted(m_server), setup + first + second);
        QVERIFY(crontab().contains("/busy/.ferrywick-cleanup.sh"));
    }

    void pathsWithShellCharactersScheduledVerbatim() {
        SSHUploader uploader(m_server.sshWrapper(), m_server.scpWrapper());
        // The name mixes a variable, a command substitution, a backslash, both kinds of quotes and
        // a percent sign. Each would change the path if a shell or cron were to interpret it.
        const QString name = "$HOME `id` \\ \"q\" 100% it's";
        Settings settings = settingsFor(m_server, "~/" + name);
        settings.cleanupDays = 7;
        const QString script = m_server.remoteHome() + "/" + name + "/.ferrywick-cleanup.sh";

        QVERIFY(outcomeOf(uploader.updateCleanupPolicy(settings)).value->ok);
        // Quoting comes first and the percent escape second, because cron reads the line before
        // the shell does: it turns "100\%" back into "100%", and the shell then sees a plain
        // quoted path.
        QString quoted = SSHUploader::shellQuote(script);
        // cron reads an unescaped "%" as a line break.
        quoted.replace("%", "\\%");
        // The line breaks at both ends make this match a whole crontab line and not a part of one.
        QVERIFY2(crontab().contains(("\n17 3 * * * /bin/sh " + quoted + " >/dev/null 2>&1\n").toUtf8()),
                 crontab().constData());
        QVERIFY(QFileInfo::exists(script));
    }

    // A crontab entry and the begin and end lines each take a single line, so a folder name with a
    // line break could not be written there. The refusal must come before any program starts.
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
    // Gives an empty result both for an empty table and when listing fails. Tests that must tell
    // these apart look at the status of crontab -l instead.
    QByteArray crontab() const { return m_server.runRemote("crontab -l").standardOutput; }
    // Goes through crontab itself, so only a table that it accepts can be set this way. It returns
    // void because a failing QCOMPARE leaves the function without a value.
    void setCrontab(const QByteArray& content) {
        QCOMPARE(m_server.runRemote("crontab -", content).status, 0);
    }
    // Debian's spool file of the test account's table.
    QString spoolFile() const { return "/var/spool/cron/crontabs/" + m_server.remoteUser(); }
    // Writes around crontab and its syntax check, which needs root. Truncating an existing file
    // keeps its owner and mode. A short write counts as failure.
    bool writeSpoolFile(const QByteArray& content) const {
        QFile file(spoolFile());
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
    }

    SshServer m_server;
};

// A plain function in place of QTEST_MAIN, so that a main function elsewhere can run this class.
// The result is zero when no test failed.
int runCleanupTest(int argc, char** argv) {
    CleanupTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "CleanupTest.moc"
