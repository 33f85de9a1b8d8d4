/*
 * Checks what SSHUploader and Text compute from plain values, mostly as tables of input and exact
 * expected output. Qt Test runs each slot whose name ends in _data first, then calls the slot of
 * the same name once per row, where QFETCH reads the columns by name. Most rows only compare
 * returned values, but the control path check starts the system's ssh and the crontab check runs
 * /bin/sh, so those two need the programs installed. The slots share nothing but the constants and
 * the settings helper of the unnamed namespace.
 */
#include "SSHUploader.h"
#include "Text.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Settings and std::optional<int> are used as column types below, and addColumn and QFETCH carry
// their values through Qt's metatype system.
Q_DECLARE_METATYPE(Settings)
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// Sets only the three fields that name a target. An empty user and a nullopt port mean "not
// given", which is different from giving port 22 outright.
Settings target(const QString& host, const QString& user = {}, std::optional<int> port = std::nullopt) {
    Settings settings;
    settings.host = host;
    settings.username = user;
    settings.port = port;
    return settings;
}

// The expected texts stand apart from the code under test, so a change of wording there has to be
// repeated here on purpose. This one is shared by rows with quite different causes: denied,
// read-only and failed mkdir.
const QString notWritable = QStringLiteral("The remote upload directory is not writable.");
const QString authFailed =
    QStringLiteral("SSH authentication failed. Confirm your key or agent works in Terminal.");
const QString unreachable = QStringLiteral("Could not reach that SSH host. Check the hostname or network.");
const QString serverClosed = QStringLiteral("The server closed the connection. It may be blocking your IP "
                                            "(firewall/fail2ban) or not running SSH on this port.");
const QString dropped =
    QStringLiteral("The SSH connection dropped. Check your network or VPN (e.g. Tailscale), then try again.");
// Expected only when the output asks for the additional check but holds no link; with a link, the
// message quotes the link instead.
const QString approvalSentence = QStringLiteral(
    "Tailscale SSH needs approval. Connect to this host once in Terminal and approve the login request.");

} // namespace

// The pure rules of the transport: failure messages, remote paths, command lines, cleanup programs.
class RulesTest : public QObject {
    Q_OBJECT

private slots:
    // The number at the start of a row name groups the rows by the rule they exercise. Several
    // outputs match more than one rule, and those rows pin the order in which mapError tries them:
    // moving a rule up or down can change the message even though each pattern still matches.
    void mapError_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("message");

        const QString setup = QStringLiteral("Local SSH connection setup failed. Please try again.");
        QTest::addRow("1 unix_listener") << 255 << "unix_listener: path too long" << setup;
        QTest::addRow("1 mux_client")
            << 255 << "mux_client_request_session: read from master failed" << setup;
        QTest::addRow("1 control socket") << 255 << "Control socket connect(/x): refused" << setup;
        QTest::addRow("1 ControlPath") << 255 << "ControlPath too long" << setup;
        const QString changed =
            QStringLiteral("The host key changed since you last connected. If you trust this "
                           "host, run ssh-keygen -R for it in Terminal, then reconnect.");
        // The text holds both the changed-key warning and "Host key verification failed.", which
        // alone gives the message of row 3. The more specific warning has to be tested first, or
        // the user would never be told about ssh-keygen -R.
        QTest::addRow("2 changed key before verification failed")
            << 255
            << "@@@@@@@@\n@    WARNING: REMOTE HOST IDENTIFICATION HAS CHANGED!     @\n@@@@@@@@\n"
               "Host key verification failed."
            << changed;
        QTest::addRow("2 dns spoofing") << 255 << "Warning: POSSIBLE DNS SPOOFING DETECTED!" << changed;
        QTest::addRow("3 verification failed")
            << 255 << "Host key verification failed."
            << "Host key verification failed. Try connecting once in Terminal with ssh.";
        // The link is wrapped in parentheses and followed by a period. The expected address ends
        // at "l3f9x2", so ")." must be cut off before the link is put in the message.
        QTest::addRow("4 link trimmed of ').'")
            << 255
            << "# Tailscale SSH requires an additional check.\n# To authenticate, visit: "
               "(https://login.tailscale.com/a/l3f9x2).\n"
            << "Tailscale SSH needs approval: https://login.tailscale.com/a/l3f9x2";
        // The sentence about the additional check is absent here, so the login host in the link
        // has to be enough. An http link counts too, and the comma behind it is dropped.
        QTest::addRow("4 login host without check sentence")
            << 255 << "Visit http://login.tailscale.com/a/abc, then retry"
            << "Tailscale SSH needs approval: http://login.tailscale.com/a/abc";
        QTest::addRow("4 no address")
            << 255 << "Tailscale SSH requires an additional check" << approvalSentence;
        QTest::addRow("5 permission denied")
            << 255 << "user@host: Permission denied (publickey,password)." << authFailed;
        // The same words "Permission denied" as in the row above, but they come from the remote
        // mkdir with status 1. Login has already worked at that point, so advice about keys would
        // mislead.
        QTest::addRow("5 remote mkdir permission denied is about the folder")
            << 1 << "mkdir: cannot create directory '/srv/x': Permission denied" << notWritable;
        // Both phrases occur, and the refusal is expected to win although the timeout is on the
        // last line.
        QTest::addRow("6 refused wins over timed out")
            << 255 << "connect to host a port 22: Connection refused\nConnection timed out"
            << "Connection refused. Check the host and SSH port.";
        // This and the next two rows reach one message from three wordings: no route, an
        // unresolved name with "nodename nor servname", and one with "Name or service not known".
        QTest::addRow("7 no route") << 255 << "connect to host 10.1.1.1 port 22: No route to host"
                                    << unreachable;
        QTest::addRow("7 could not resolve")
            << 255 << "ssh: Could not resolve hostname devbox: nodename nor servname" << unreachable;
        QTest::addRow("7 name or service")
            << 255 << "ssh: Could not resolve hostname x: Name or service not known" << unreachable;
        QTest::addRow("8 operation timed out")
            << 255 << "ssh: connect to host 10.0.0.5 port 22: Operation timed out"
            << "SSH connection timed out.";
        // Status 124 is what SSHUploader::run reports when it stops a child at its time limit. If
        // ssh has already printed its own timeout, that text decides; the status alone decides
        // only in the next row, where the output is empty.
        QTest::addRow("8 wins over the time limit")
            << 124 << "ssh: connect to host 10.0.0.5 port 22: Operation timed out"
            << "SSH connection timed out.";
        QTest::addRow("9 time limit, no output") << 124 << ""
                                                 << "SSH command timed out.";
        QTest::addRow("10 too many keys")
            << 255 << "Received disconnect: Too many authentication failures"
            << "The server rejected too many keys. Add IdentitiesOnly yes for this host in ~/.ssh/config.";
        QTest::addRow("11 disk full")
            << 1 << "scp: write: No space left on device"
            << "The remote disk is full. Free up space on the server, then try again.";
        // "Connection reset by peer" on its own means a dropped connection in row 16. With the
        // kex_exchange_identification prefix the server hung up before the key exchange, so this
        // rule has to be tried before that one.
        QTest::addRow("12 kex before connection reset")
            << 255 << "kex_exchange_identification: read: Connection reset by peer" << serverClosed;
        QTest::addRow("12 closed by remote host")
            << 255 << "Connection closed by remote host" << serverClosed;
        QTest::addRow("13 missing operand") << 1 << "mkdir: missing operand"
                                            << "Could not create the remote upload folder.";
        QTest::addRow("14 not writable") << 1 << "dest not writable" << notWritable;
        // What OpenSSH 9 says of the upload folder and its disk, before the authentication rule.
        const QString diskFull = "The remote disk is full. Free up space on the server, then try again.";
        // Status 1 and a quoted path mark this as a file error on the server. It contains
        // "Permission denied" as well, so it must be caught before the authentication rule.
        QTest::addRow("sftp: folder not writable")
            << 1 << "dest open \"/home/d/.ferrywick/.a.png.1f.part\": Permission denied" << notWritable;
        QTest::addRow("scp -O: folder not writable")
            << 1 << "scp: /home/d/.ferrywick/.a.png.1f.part: Permission denied" << notWritable;
        // The text says only "Failure" and names no cause; "write remote" in front of it is what
        // tells it apart from other failures.
        QTest::addRow("sftp: disk full")
            << 1 << "write remote \"/home/d/.ferrywick/.a.png.1f.part\": Failure" << diskFull;
        QTest::addRow("scp -O: disk full")
            << 1 << "scp: /home/d/.ferrywick/.a.png.1f.part: No space left on device" << diskFull;
        // The line also begins with "cannot create directory", which gives the not-writable
        // message two rows further down for "File exists". The disk has to be checked first for
        // this row to hold.
        QTest::addRow("mkdir: disk full")
            << 1 << "mkdir: cannot create directory '/home/d/x': No space left on device" << diskFull;
        QTest::addRow("quota") << 1 << "scp: /home/d/x: Disk quota exceeded" << diskFull;
        // A missing folder is reported as a failure to create it, not as a missing file.
        QTest::addRow("sftp: folder gone")
            << 1 << "dest open \"/home/d/.ferrywick/.a.png.1f.part\": No such file or directory"
            << "Could not create the remote upload folder.";
        QTest::addRow("14 read-only")
            << 1 << "mkdir: cannot create directory '/x': Read-only file system" << notWritable;
        // Any reason after "cannot create directory" that no earlier rule claims ends in the
        // not-writable message, here even "File exists".
        QTest::addRow("14 cannot create directory")
            << 1 << "mkdir: cannot create directory '/x': File exists" << notWritable;
        const QString sftp = QStringLiteral("SFTP upload failed. Check that the server supports SFTP.");
        QTest::addRow("15 subsystem") << 255 << "subsystem request failed on channel 0" << sftp;
        QTest::addRow("15 protocol") << 1 << "protocol error: unexpected <newline>" << sftp;
        QTest::addRow("15 expand-path") << 1 << "expand-path@openssh.com not supported" << sftp;
        QTest::addRow("16 connection reset") << 255 << "read: Connection reset by peer" << dropped;
        QTest::addRow("16 connection lost") << 255 << "Connection lost" << dropped;
        QTest::addRow("16 broken pipe") << 255 << "Write failed: Broken pipe" << dropped;
        QTest::addRow("16 client_loop") << 255 << "client_loop: send disconnect" << dropped;
        // No rule matches, because the text names an address where row 12 has "by remote host".
        // The fallback then quotes the status and the first line of the output.
        QTest::addRow("no rule: first line")
            << 255 << "Connection closed by 203.0.113.7 port 22"
            << "SSH error (code 255): Connection closed by 203.0.113.7 port 22";
        // The two empty lines at the start are passed over and "more" is left out, so just one
        // line reaches the user.
        QTest::addRow("no rule: empty lines skipped")
            << 127 << "\n\nbash: line 1: foo: command not found\nmore"
            << "SSH error (code 127): bash: line 1: foo: command not found";
        // CR LF, U+2028 and U+2029 all count as line breaks. Only the choice of line skips empty
        // ones; the spaces around "first" are kept as they are.
        QTest::addRow("no rule: CR LF and unicode breaks") << 2 << "\r\n\u2028  first  \u2029second"
                                                           << "SSH error (code 2):   first  ";
        QTest::addRow("no rule: no output") << 255 << ""
                                            << "SSH error (code 255): No error output.";
        // mapError does not take status 0 as success. Whoever calls it must have decided already
        // that the command failed.
        QTest::addRow("no rule: status 0 translated too") << 0 << "odd"
                                                          << "SSH error (code 0): odd";
    }

    void mapError() {
        QFETCH(int, status);
        QFETCH(QString, output);
        QFETCH(QString, message);
        QCOMPARE(SSHUploader::mapError(status, output), message);
    }

    // A null QString in the url column stands for "no link found", because the test slot turns an
    // empty optional into an empty string before comparing.
    void firstURL_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("url");
        QTest::addRow("none") << "no link here" << QString();
        QTest::addRow("first of two") << "see http://a.example/x and https://b.example"
                                      << "http://a.example/x";
        // Trimming works from the end: ")", ",", ".", ";" and ")" go one after the other until "1"
        // is reached. The "?" and "=" inside the address stay.
        QTest::addRow("ends trimmed") << "(https://x.example/a?b=1);.,)"
                                      << "https://x.example/a?b=1";
        QTest::addRow("case-sensitive scheme") << "HTTPS://x.example" << QString();
        // U+00A0 is a no-break space. It ends the address like a plain space, so "rest" does not
        // become part of the link.
        QTest::addRow("stops at unicode space") << "https://x.example/a\u00a0rest"
                                                << "https://x.example/a";
        // The period is trimmed as punctuation, which leaves a scheme with no host, and that must
        // not be returned as a link.
        QTest::addRow("scheme without host") << "See https://." << QString();
    }

    void firstURL() {
        QFETCH(QString, text);
        QFETCH(QString, url);
        QCOMPARE(Text::firstURL(text).value_or(QString()), url);
    }

    // Both the text and the kind matter: the text is shown to the user, while capture() in
    // TaskOutcome.h recognises a missing host by the kind.
    void missingHostDescription() {
        const SSHUploaderError error = SSHUploaderError::missingHost();
        QCOMPARE(error.description(), QStringLiteral("Enter an SSH host in Settings first."));
        QCOMPARE(error.kind(), SSHUploaderError::Kind::missingHost);
    }

    void normalizeRemotePath_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("normalized");
        // Empty segments and "." are dropped and ".." removes the segment before it: "a" goes,
        // which leaves srv, shots and b, and the trailing slashes vanish.
        QTest::addRow("dots and slashes") << "/srv/shots/./a/../b//"
                                          << "/srv/shots/b";
        QTest::addRow("relative made absolute") << "a/b"
                                                << "/a/b";
        // The first ".." removes "a"; the other two find nothing left to remove and are ignored,
        // so the result is /x and not an error.
        QTest::addRow("never above root") << "/a/../../../x"
                                          << "/x";
        QTest::addRow("root") << "///"
                              << "/";
        // Only segments that are exactly "." or ".." are special. "...b" and ".c" are ordinary
        // names, and a test by prefix would lose them.
        QTest::addRow("dotted names kept") << "/a/...b/.c"
                                           << "/a/...b/.c";
    }

    void normalizeRemotePath() {
        QFETCH(QString, path);
        QFETCH(QString, normalized);
        QCOMPARE(SSHUploader::normalizeRemotePath(path), normalized);
    }

    // Exactly one slash ends up between folder and name, however many either side brings. An empty
    // name gives the folder itself without a trailing slash, and a relative folder becomes
    // absolute.
    void joinRemote_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("joined");
        QTest::addRow("slashes at both ends") << "/home/deploy/"
                                              << "/a.png"
                                              << "/home/deploy/a.png";
        QTest::addRow("empty name") << "/home/deploy"
                                    << ""
                                    << "/home/deploy";
        QTest::addRow("relative folder") << "x//"
                                         << "y"
                                         << "/x/y";
    }

    void joinRemote() {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, joined);
        QCOMPARE(SSHUploader::joinRemote(folder, name), joined);
    }

    // What OpenSSH itself makes of the option is the oracle: the very path, or no sharing.
    void controlPathOption_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("usable");
        QTest::addRow("plain") << "/home/ann/.cache/Ferrywick/cm/cm-ba7816bf" << true;
        QTest::addRow("space") << "/home/ann lee/.cache/Ferrywick/cm/cm-ba7816bf" << true;
        // ssh replaces percent tokens in ControlPath, %h by the host name for instance. The path
        // must still come out as it went in, so each percent sign needs escaping in the option.
        QTest::addRow("percent") << "/home/100%sure/%h/cm-1" << true;
        QTest::addRow("tilde inside") << "/home/a~b/cm-1" << true;
        // The slash and 89 letters make 90 bytes, the longest path accepted; the next row has one
        // more and is refused. A Unix socket address holds only a short path, and ssh also needs
        // room for a temporary suffix while it creates the socket.
        QTest::addRow("90 bytes") << "/" + QString(89, 'a') << true;
        QTest::addRow("91 bytes") << "/" + QString(90, 'a') << false;
        QTest::addRow("quote") << "/home/a\"b/cm-1" << false;
        QTest::addRow("backslash") << "/home/a\\b/cm-1" << false;
        // ssh expands ${NAME} from the environment in ControlPath, so such a path is turned down
        // rather than passed on.
        QTest::addRow("variable") << "/home/${USER}/cm-1" << false;
        QTest::addRow("line break") << "/home/a\nb/cm-1" << false;
    }

    void controlPathOption() {
        QFETCH(QString, path);
        QFETCH(bool, usable);
        const std::optional<QString> option = SSHUploader::controlPathOption(path);
        QCOMPARE(option.has_value(), usable);
        // For a refused path there is no option to hand to ssh, and the check of has_value() above
        // has already said all there is.
        if (!option)
            return;
        QProcess ssh;
        // -G makes ssh print the configuration it arrived at and exit without connecting, so
        // "devbox" need not exist. -F /dev/null keeps the user's own configuration from changing
        // the answer.
        ssh.start("/usr/bin/ssh", {"-F", "/dev/null", "-G", "-o", *option, "devbox"});
        QVERIFY(ssh.waitForFinished(10000));
        QCOMPARE(ssh.exitCode(), 0);
        const QStringList lines = QString::fromUtf8(ssh.readAllStandardOutput()).split('\n');
        // ssh prints keywords in lower case. The list is searched for a whole line, so a path that
        // is cut short or still escaped does not pass.
        QVERIFY(lines.contains("controlpath " + path));
    }

    // A single quote cannot appear inside single quotes in the shell. For "it's" the quoting
    // therefore closes after "it", adds the quote within double quotes, and opens again for "s".
    void shellQuote_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("quoted");
        // No raw string literals in this class: moc misreads their quotes and silently drops
        // the slots that follow.
        QTest::addRow("quote") << "it's"
                               << "'it'\"'\"'s'";
        QTest::addRow("expansions stay literal") << "$(x) `y` \"z\""
                                                 << "'$(x) `y` \"z\"'";
        // Without the pair of quotes an empty argument would vanish from the command line and the
        // ones after it would move up.
        QTest::addRow("empty") << ""
                               << "''";
    }

    void shellQuote() {
        QFETCH(QString, text);
        QFETCH(QString, quoted);
        QCOMPARE(SSHUploader::shellQuote(text), quoted);
    }

    void combinedOutput_data() {
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::addColumn<QString>("combined");
        QTest::addRow("stdout only") << "o\n"
                                     << ""
                                     << "o\n";
        // Standard error goes first, and a line break is put between the two texts even if the
        // first already ends in one, hence the empty line: "e\n", then "\n", then "o". The rows
        // around this one show that no separator is added when either text is empty.
        QTest::addRow("error first") << "o"
                                     << "e\n"
                                     << "e\n\no";
        QTest::addRow("neither") << ""
                                 << ""
                                 << "";
    }

    void combinedOutput() {
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(QString, combined);
        QCOMPARE(SSHUploader::combinedOutput({1, out, err}), combined);
    }

    // ssh takes the port as -p, but scp takes it as -P, since its -p preserves file times.
    // Swapping them would make scp read the number as a file name.
    void baseArgs_data() {
        QTest::addColumn<std::optional<int>>("port");
        QTest::addColumn<QStringList>("sshTail");
        QTest::addColumn<QStringList>("scpTail");
        QTest::addRow("no port") << std::optional<int>() << QStringList() << QStringList();
        // An explicit 22 is passed although it is the default, because a Port line in the user's
        // ssh configuration would otherwise win.
        QTest::addRow("port 22 still passed")
            << std::optional<int>(22) << QStringList{"-p", "22"} << QStringList{"-P", "22"};
        QTest::addRow("port 2222") << std::optional<int>(2222) << QStringList{"-p", "2222"}
                                   << QStringList{"-P", "2222"};
    }

    void baseArgs() {
        QFETCH(std::optional<int>, port);
        QFETCH(QStringList, sshTail);
        QFETCH(QStringList, scpTail);
        const Settings settings = target(QStringLiteral("devbox"), {}, port);
        // value() throws if connection sharing is not available, so this test needs a cache folder
        // that can be written and whose path is short enough.
        const QString socket = SSHUploader::controlPath(settings).value();
        // BatchMode makes ssh fail instead of waiting for a password nobody can type. accept-new
        // takes the key of an unknown host but still refuses a changed one. With a probe every 4
        // seconds and 2 unanswered ones allowed, a dead connection ends after about 8 seconds. The
        // lists are compared in order, with the port last.
        const QStringList common{"-o", "ControlMaster=auto",    "-o", "ControlPath=\"" + socket + "\"",
                                 "-o", "ControlPersist=120",    "-o", "BatchMode=yes",
                                 "-o", "ConnectTimeout=10",     "-o", "StrictHostKeyChecking=accept-new",
                                 "-o", "ServerAliveInterval=4", "-o", "ServerAliveCountMax=2"};
        QCOMPARE(SSHUploader::sshBaseArgs(settings), common + sshTail);
        QCOMPARE(SSHUploader::scpBaseArgs(settings), common + scpTail);
    }

    void controlSocketPerTarget_data() {
        QTest::addColumn<Settings>("a");
        QTest::addColumn<Settings>("b");
        QTest::addColumn<bool>("same");
        // Two targets on one socket would send the commands for port 2222 over the connection to
        // the other port, so each of port and user has to change the path.
        QTest::addRow("port differs") << target("h") << target("h", {}, 2222) << false;
        QTest::addRow("user differs") << target("h", "a") << target("h", "b") << false;
        // The host is trimmed before the socket is named; otherwise a stray space in the settings
        // would open a second connection to the same target.
        QTest::addRow("white space around host") << target("h") << target("  h\n") << true;
    }

    void controlSocketPerTarget() {
        QFETCH(Settings, a);
        QFETCH(Settings, b);
        QFETCH(bool, same);
        QCOMPARE(SSHUploader::controlPath(a).value() == SSHUploader::controlPath(b).value(), same);
    }

    void cleanupMarker_data() {
        QTest::addColumn<Settings>("settings");
        QTest::addColumn<QString>("dir");
        QTest::addColumn<QString>("marker");
        // The host, the port and the folder are joined by "-", and each "/" becomes "-" as well.
        // The joining dash and the leading slash of /srv/shots together give the double dash.
        QTest::addRow("port and path") << target("build-box", {}, 2222) << "/srv/shots"
                                       << "build-box-2222--srv-shots";
        // The dot in the host turns into "-" while the underscore stays. The double dash is not
        // collapsed into one.
        QTest::addRow("user, dots, runs kept") << target("a.b", "me") << "/x_y/z"
                                               << "me-a-b--x_y-z";
        QTest::addRow("unicode letters and numbers") << target("café") << "/日本/٣"
                                                     << "café--日本-٣";
        // "h--" takes 3 characters, which leaves room for 77 of the 100 x: 80 in all.
        QTest::addRow("cut at 80") << target("h") << "/" + QString(100, 'x') << "h--" + QString(77, 'x');
        // "h--" and 76 x make 79, and "e" with its combining accent is the 80th, so "z" is cut.
        // Counting code units would split the letter from its accent.
        QTest::addRow("combining mark counts once") << target("h") << "/" + QString(76, 'x') + "e\u0301z"
                                                    << "h--" + QString(76, 'x') + "e\u0301";
    }

    void cleanupMarker() {
        QFETCH(Settings, settings);
        QFETCH(QString, dir);
        QFETCH(QString, marker);
        QCOMPARE(SSHUploader::cleanupMarker(settings, dir), marker);
    }

    // The crontab line the install program writes, as a real shell prints it.
    void scheduleLine_data() {
        QTest::addColumn<QString>("folder");
        QTest::addRow("plain") << "/srv/shots";
        QTest::addRow("single quote") << "/srv/it's";
        QTest::addRow("expansions") << "/srv/$HOME `id` \\ \"q\"";
        QTest::addRow("percent, which cron reads as a line break") << "/srv/100%";
    }

    void scheduleLine() {
        QFETCH(QString, folder);
        const QString script = folder + "/.ferrywick-cleanup.sh";
        const QStringList program = SSHUploader::installCleanupCommand(folder, script, 7, "m").split('\n');
        // The program is searched for its one line with the cron schedule, so that line can be run
        // without installing anything.
        const auto line = std::find_if(program.begin(), program.end(),
                                       [](const QString& l) { return l.contains("17 3 * * *"); });
        QVERIFY(line != program.end());

        QTemporaryDir work;
        QProcess shell;
        // In "sh -c", the argument after the script becomes $0 and the next one $1, which is how
        // the temporary folder reaches $work. With -eu, a failing command or an unset variable
        // gives a non-zero exit code.
        shell.start("/bin/sh", {"-c", "set -eu; work=\"$1\"; " + *line, "sh", work.path()});
        QVERIFY(shell.waitForFinished());
        QCOMPARE(shell.exitCode(), 0);
        QString quoted = SSHUploader::shellQuote(script);
        // cron turns an unescaped percent sign into a line break. The backslash is added after the
        // shell quoting: /srv/100% becomes '/srv/100\%/.ferrywick-cleanup.sh', and cron removes
        // the backslash before the shell sees the line.
        quoted.replace("%", "\\%");
        QFile written(work.filePath("new"));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(written.readAll()), "17 3 * * * /bin/sh " + quoted + " >/dev/null 2>&1\n");
    }

    // The number of days is held between 1 and 3650: -3 is raised to 1, 5000 is lowered to 3650,
    // and 3650 itself passes unchanged.
    void installProgramClampsDays_data() {
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("line");
        QTest::addRow("below one") << -3 << "DAYS=1";
        QTest::addRow("upper bound") << 3650 << "DAYS=3650";
        QTest::addRow("above upper bound") << 5000 << "DAYS=3650";
    }

    void installProgramClampsDays() {
        QFETCH(int, days);
        QFETCH(QString, line);
        const QStringList lines = SSHUploader::installCleanupCommand("/d", "/d/s.sh", days, "m").split('\n');
        // Compares whole lines, so DAYS=36500 would not pass for DAYS=3650.
        QVERIFY(lines.contains(line));
    }
};

// Lets a main function elsewhere run this class alongside others. The result is that of qExec, 0
// when all tests passed.
int runRulesTest(int argc, char** argv) {
    RulesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "RulesTest.moc"
