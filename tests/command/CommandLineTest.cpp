/*
 * Runs the built program as a child process and checks its exit code, its output and the effect on
 * an AppState living in this process. The child connects to the socket m_single listens on,
 * m_handler answers from that state, and uploads go to m_server. The answering side needs this
 * process's event loop, so the tests wait by spinning it instead of blocking. One instance is
 * shared by the tests in declaration order, so those that turn paste mode on turn it off again;
 * the last two give the program a home of its own.
 */
#include "AppState.h"
#include "CommandHandler.h"
#include "FakePasteboard.h"
#include "ImageInput.h"
#include "InstanceRequest.h"
#include "SSHUploader.h"
#include "SingleInstance.h"
#include "SshServer.h"
#include "StateFixture.h"
#include "TestImages.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// For commands that connect to the host or transfer files; the others make do with the 20 seconds
// ferrywick() allows by default.
constexpr int sshTimeoutMs = 60000;
const QString alias = QStringLiteral("loopback");
// A host that only a file included by ~/.ssh/config defines.
const QString includedAlias = QStringLiteral("included-loopback");

// What one run of the program left behind. The exit code stays -1 when the program did not start,
// did not finish in time or crashed, so it matches none of the expected codes 0, 1 and 2.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

} // namespace

// The built program run as a user runs it from a terminal, a key binding or a file
// manager: a second process talking to the running instance, here an instance inside the
// test that uploads to a loopback sshd.
class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    // The order matters: the server must run before its unauthorized alias goes into the config,
    // the config must be written before the state that is given its path starts, and the handler
    // must exist before a request can reach it.
    void initTestCase() {
        SshServer::Options options;
        options.extraAliases = {alias, includedAlias};
        QVERIFY2(m_server.start(options), qPrintable(m_server.errorString()));
        m_sshConfig = QDir::home().filePath(QStringLiteral(".ssh/config"));
        QVERIFY(QDir::home().mkpath(QStringLiteral(".ssh")));
        // The included alias is left out of this list on purpose: writeSshConfig() puts it into
        // the included file alone.
        QVERIFY(writeSshConfig({alias, m_server.unauthorizedHostAlias()}));

        m_instance = std::make_unique<StateUnderTest>(m_pasteboard, &m_server, m_sshConfig);
        m_instance->state->start();
        m_handler = std::make_unique<CommandHandler>(*m_instance->state);
        m_single = std::make_unique<SingleInstance>();
        // Any other role would mean that a different process owns the socket, and the commands
        // below would talk to that one instead of to the state checked here.
        QCOMPARE(m_single->claim(), SingleInstance::Role::primary);
        m_single->setRequestHandler(
            [this](InstanceRequest request) { return m_handler->handle(std::move(request)); });
    }

    void cleanupTestCase() {
        // A failed check returns from initTestCase early, so there may be no instance to switch
        // off.
        if (m_instance && m_instance->state->isOn())
            m_instance->state->setOn(false);
    }

    void helpAndUsageErrors_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        QTest::addRow("help") << QStringList{"--help"} << 0 << "upload FILE...";
        QTest::addRow("version") << QStringList{"--version"} << 0 << "ferrywick " FERRYWICK_VERSION;
        QTest::addRow("unknown command") << QStringList{"bogus"} << 2 << "Unknown command \u201cbogus\u201d";
        QTest::addRow("host with off")
            << QStringList{"off", "--host", alias} << 2 << "--host goes only with on";
        QTest::addRow("json with on") << QStringList{"on", "--json"} << 2 << "--json goes only with status";
        QTest::addRow("upload without files") << QStringList{"upload"} << 2 << "at least one file";
        QTest::addRow("status with extra words")
            << QStringList{"status", "now"} << 2 << "no further arguments";
        QTest::addRow("unknown option") << QStringList{"status", "--jsn"} << 2 << "Unknown option 'jsn'";
    }

    // Help and version exit with 0 and print to standard output; usage errors exit with 2 and
    // explain themselves on standard error. The row's text is looked for in the matching stream,
    // and both streams are shown on failure.
    void helpAndUsageErrors() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        const Run run = ferrywick(arguments);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2((exitCode == 0 ? run.out : run.err).contains(output), qPrintable(run.out + run.err));
    }

    // The whole round a user makes: on, status, upload, copy-last, off, toggle twice.
    void commandsDriveTheRunningInstance() {
        // The steps build on each other: the host given to the first `on` stays chosen, which is
        // why the `toggle` near the end can connect without naming one.
        AppState& state = *m_instance->state;
        QCOMPARE(ferrywick({"on", "--host", alias}, sshTimeoutMs).exitCode, 0);
        QVERIFY(state.isOn());
        QCOMPARE(state.settings().host, alias);

        Run run = ferrywick({"status", "--json"});
        QCOMPARE(run.exitCode, 0);
        QJsonObject status = QJsonDocument::fromJson(run.out.toUtf8()).object();
        QCOMPARE(status.value("host").toString(), alias);
        QCOMPARE(status.value("pasteMode").toBool(), true);
        QCOMPARE(status.value("connectionPhase").toString(), "on");
        QCOMPARE(status.value("statusText").toString(), state.statusText());
        // An absent key would give an undefined value, for which isNull() is false, so the key has
        // to be there and hold null. It does because no earlier test uploads anything.
        QVERIFY(status.value("lastUploadPath").isNull());
        // With the default of -1 a missing key fails here; a plain toInt() would turn it into the
        // expected 0.
        QCOMPARE(status.value("waiting").toInt(-1), 0);

        const QByteArray png = pngBytes(QColor(20, 140, 90));
        const QByteArray text = QByteArrayLiteral("notes\nwith a second line\n");
        const QString pngPath = writeLocal(QStringLiteral("a.png"), png);
        const QString textPath = writeLocal(QStringLiteral("b.txt"), text);
        // Compared as a difference, so the check does not depend on what the history already
        // holds.
        const qsizetype historyBefore = state.recentUploads().size();
        // Relative paths are the caller's: the program gets them from the caller's folder.
        run = ferrywick({"upload", QStringLiteral("a.png"), textPath}, sshTimeoutMs, m_local.path());
        QCOMPARE(run.exitCode, 0);
        // Standard output carries one remote path a line, in the order of the arguments: the image
        // first, then the text file.
        const QStringList paths = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(paths.size(), 2);
        QVERIFY2(paths[0].endsWith(QStringLiteral(".png")) && paths[1].endsWith(QStringLiteral(".txt")),
                 qPrintable(run.out));
        // Read back through the server itself, so this proves the contents arrived and not only
        // that a path was printed.
        QCOMPARE(remoteBytes(paths[0]), png);
        QCOMPARE(remoteBytes(paths[1]), text);
        QCOMPARE(state.recentUploads().size(), historyBefore + 2);
        // The history has the newest upload first, so the last argument is at 0 and the one before
        // it at 1.
        QCOMPARE(state.recentUploads().at(0).remotePath, paths[1]);
        QCOMPARE(state.recentUploads().at(1).remotePath, paths[0]);
        QCOMPARE(m_pasteboard.text, paths.join(QLatin1Char('\n')));

        // Replaces the paths the upload left on the clipboard; otherwise the check below could
        // pass without copy-last writing anything.
        m_pasteboard.writeText(QStringLiteral("something else"));
        run = ferrywick({"copy-last"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out.trimmed(), paths[1]);
        QCOMPARE(m_pasteboard.text, paths[1]);
        // A clipboard that does not take it is a failure, said as such.
        m_pasteboard.refusesWrites = true;
        run = ferrywick({"copy-last"});
        // Reset before the checks: a failed one returns at once and would leave the shared
        // pasteboard refusing writes in the tests that follow.
        m_pasteboard.refusesWrites = false;
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("The clipboard did not take the path.")),
                 qPrintable(run.err));

        run = ferrywick({"status"});
        QVERIFY2(run.out.contains(QStringLiteral("Last upload: ") + paths[1]), qPrintable(run.out));

        QCOMPARE(ferrywick({"off"}).exitCode, 0);
        QVERIFY(!state.isOn());
        QCOMPARE(ferrywick({"toggle"}, sshTimeoutMs).exitCode, 0);
        QVERIFY(state.isOn());
        QCOMPARE(ferrywick({"toggle"}).exitCode, 0);
        QVERIFY(!state.isOn());
    }

    // `status` names the folder whose screenshots are uploaded, and says while it is not there.
    void statusNamesTheWatchedFolder() {
        AppState& state = *m_instance->state;
        const QString folder = QDir::home().filePath(QStringLiteral("shots for the cli"));
        // Both settings are in place before `on`, while the folder itself is not created yet: that
        // is the case the first half checks.
        state.setSettingsField("screenshotFolder", folder);
        state.setSettingsField("monitorScreenshots", true);
        QCOMPARE(ferrywick({"on", "--host", alias}, sshTimeoutMs).exitCode, 0);

        QJsonObject status = QJsonDocument::fromJson(ferrywick({"status", "--json"}).out.toUtf8()).object();
        QCOMPARE(status.value("watchedFolder").toString(), folder);
        // The default given to toBool is the opposite of what is expected, so a missing key cannot
        // pass for the right answer.
        QCOMPARE(status.value("watchedFolderExists").toBool(true), false);
        Run run = ferrywick({"status"});
        QVERIFY2(run.out.contains("Watching: " + folder + " (not there yet)\n"), qPrintable(run.out));

        QVERIFY(QDir().mkpath(folder));
        // The state learns of the new folder some time after mkpath returns, so this spins the
        // event loop until it has; asking for the status straight away could still report it as
        // absent.
        QTRY_VERIFY(state.watchedFolderExists());
        status = QJsonDocument::fromJson(ferrywick({"status", "--json"}).out.toUtf8()).object();
        QCOMPARE(status.value("watchedFolderExists").toBool(false), true);
        run = ferrywick({"status"});
        // The line break right after the folder is part of the check: with "(not there yet)" still
        // behind the name the text would not match.
        QVERIFY2(run.out.contains("Watching: " + folder + "\n"), qPrintable(run.out));

        QCOMPARE(ferrywick({"off"}).exitCode, 0);
        status = QJsonDocument::fromJson(ferrywick({"status", "--json"}).out.toUtf8()).object();
        // With paste mode off nothing is watched, although the folder and the monitoring setting
        // are both still set; the key stays in the reply and holds null.
        QVERIFY(status.value("watchedFolder").isNull());
        run = ferrywick({"status"});
        QVERIFY2(run.out.contains("Watching: none\n"), qPrintable(run.out));
        // The settings belong to the shared instance, so later tests would otherwise turn paste
        // mode on with the monitoring running.
        state.setSettingsField("monitorScreenshots", false);
    }

    // An image that failed waits; `status` counts it, `retry` sends it once the folder takes it.
    void retrySendsWhatWaits() {
        // The image goes through three stages: it fails and is counted, a retry fails while the
        // folder is still closed, and a retry after the folder is opened sends it.
        AppState& state = *m_instance->state;
        state.selectHost(alias);
        const QString folder = m_server.remoteHome() + QStringLiteral("/waiting-room");
        state.setRemoteDir(folder, alias);
        // Mode 555 leaves the folder readable but takes away the right to write in it, which is
        // what makes the upload fail.
        QCOMPARE(m_server.runRemote("mkdir -p " + folder + " && chmod 555 " + folder).status, 0);
        const QByteArray png = pngBytes(QColor(200, 30, 30));
        const UploadOutcome failed =
            QCoro::waitFor(state.uploadPipeline(ImageInput::pngData(png, QStringLiteral("wait.png")), true));
        // The rest of the test stands on this failure, as only an image that did not get through
        // is left waiting.
        QCOMPARE(failed.kind, UploadOutcome::Kind::failed);

        Run run = ferrywick({"status", "--json"});
        QCOMPARE(QJsonDocument::fromJson(run.out.toUtf8()).object().value("waiting").toInt(), 1);
        run = ferrywick({"retry"}, sshTimeoutMs);
        // The folder is still closed: the retry must report the reason and keep the image, or the
        // next retry would have nothing to send.
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err.trimmed(),
                 QStringLiteral("ferrywick: The remote upload directory is not writable."));

        QCOMPARE(m_server.runRemote("chmod 755 " + folder).status, 0);
        run = ferrywick({"retry"}, sshTimeoutMs);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out.trimmed(), QStringLiteral("Sent 1 image that had waited."));
        // The image keeps the name it was given when it first failed, and its bytes are unchanged
        // by the wait.
        QCOMPARE(remoteBytes(folder + QStringLiteral("/wait.png")), png);
        run = ferrywick({"status"});
        QVERIFY2(run.out.contains(QStringLiteral("Waiting: 0")), qPrintable(run.out));
        // The folder was set for the alias that other tests upload to as well, so it is taken back
        // here.
        state.setRemoteDir(QString(), alias);
    }

    void onFailsWithTheStatusSentence_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("sentence");
        QTest::addRow("not in the config") << "nowhere"
                                           << "There is no host \u201cnowhere\u201d in your SSH config.";
        // An empty sentence means that the expected text is taken from the state after the
        // attempt. The alias can be asked for here because data functions run after initTestCase
        // has started the server.
        QTest::addRow("key refused") << m_server.unauthorizedHostAlias() << QString();
    }

    void onFailsWithTheStatusSentence() {
        QFETCH(QString, host);
        QFETCH(QString, sentence);
        AppState& state = *m_instance->state;
        const Run run = ferrywick({"on", "--host", host}, sshTimeoutMs);
        QCOMPARE(run.exitCode, 1);
        QVERIFY(!state.isOn());
        // Read before the `off` below, which may change the status. For the refused key this
        // checks that the terminal shows the same sentence the instance holds, whatever its
        // wording.
        const QString expected = sentence.isEmpty() ? state.statusText() : sentence;
        QCOMPARE(run.err.trimmed(), QStringLiteral("ferrywick: ") + expected);
        // After a failed `on`, `off` must succeed too; it also clears the failure away before the
        // next row or test.
        QCOMPARE(ferrywick({"off"}).exitCode, 0);
    }

    // The picker lists hosts of included files, and the command takes them too.
    void onTakesAHostOfAnIncludedFile() {
        AppState& state = *m_instance->state;
        // Makes sure the alias is not in the state's list yet, so the command cannot pass merely
        // by finding it there.
        QVERIFY(!state.sshHosts().contains(includedAlias));
        QCOMPARE(ferrywick({"on", "--host", includedAlias}, sshTimeoutMs).exitCode, 0);
        QVERIFY(state.isOn());
        QCOMPARE(state.settings().host, includedAlias);
        QCOMPARE(ferrywick({"off"}).exitCode, 0);
    }

    // Five arguments, of which one can be uploaded: the good file has to arrive although others
    // before and after it are refused, and the exit code still has to be 1. Only a host is
    // selected, as an upload does not need paste mode on.
    void uploadNamesEachFileThatDidNotArrive() {
        m_instance->state->selectHost(alias);
        const QString present = writeLocal(QStringLiteral("present.png"), pngBytes(Qt::blue));
        const QString missing = m_local.filePath(QStringLiteral("missing.png"));
        // A socket or a pipe would hold up the whole batch once opened: each is refused with its
        // own sentence before anything is read, and the other files go on.
        const QString fifoPath = m_local.filePath(QStringLiteral("pipe.png"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifoPath).constData(), 0600), 0);
        // A guard rather than a last line, as a failed check returns early and the pipe would stay
        // in the folder the tests share.
        const auto removeFifo = qScopeGuard([&] { QFile::remove(fifoPath); });
        const QString socketPath = m_local.filePath(QStringLiteral("socket.png"));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(socketPath);
        // Strictly smaller, so that at least one zero byte of the zeroed address remains to end
        // the path.
        QVERIFY(native.size() < qsizetype(sizeof address.sun_path));
        std::copy(native.begin(), native.end(), address.sun_path);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // bind() creates the socket's file, and closing the descriptor does not delete it: the
        // path stays behind as a socket nobody listens on, until the guard removes it.
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
        const auto removeSocket = qScopeGuard([&] { QFile::remove(socketPath); });

        const Run run =
            ferrywick({"upload", missing, socketPath, fifoPath, present, m_local.path()}, sshTimeoutMs);
        QCOMPARE(run.exitCode, 1);
        const QStringList errors = run.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // One line for each refused argument, in the order of the arguments; present.png has none.
        QCOMPARE(errors.size(), 4);
        QCOMPARE(errors[0], QStringLiteral("ferrywick: %1: No such file.").arg(missing));
        QCOMPARE(errors[1],
                 QStringLiteral("ferrywick: %1: \u201csocket.png\u201d is a socket, not a file: it "
                                "can\u2019t be uploaded.")
                     .arg(socketPath));
        QCOMPARE(errors[2], QStringLiteral("ferrywick: %1: \u201cpipe.png\u201d is a pipe, not a file: it "
                                           "can\u2019t be uploaded.")
                                .arg(fifoPath));
        QCOMPARE(errors[3], QStringLiteral("ferrywick: %1: Folders can't be uploaded.").arg(m_local.path()));
        // Standard output holds only the path that arrived, so a script can use it even when the
        // run as a whole failed.
        QCOMPARE(run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 1);
        QCOMPARE(remoteBytes(run.out.trimmed()), pngBytes(Qt::blue));
    }

    // Requests the program itself has no cause to send: broken JSON, wrong versions, wrong types
    // and lists outside their limits. The message column is a part of the reply's text, not the
    // whole of it.
    void malformedRequestsGetAnErrorReply_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("message");
        QTest::addRow("not JSON") << QByteArray("\x01\xff{{") << "The request is not a JSON object.";
        QTest::addRow("an array") << QByteArray("[1,2]") << "The request is not a JSON object.";
        QTest::addRow("no version") << QByteArray(R"({"command":"status"})") << "Unsupported request version";
        QTest::addRow("future version")
            << QByteArray(R"({"version":2,"command":"status"})") << "Unsupported request version";
        QTest::addRow("version as text")
            << QByteArray(R"({"version":"1","command":"status"})") << "Unsupported request version";
        QTest::addRow("unknown command")
            << QByteArray(R"({"version":1,"command":"format-disk"})") << "Unknown command in the request.";
        QTest::addRow("command as number")
            << QByteArray(R"({"version":1,"command":3})") << "Unknown command in the request.";
        QTest::addRow("host as number")
            << QByteArray(R"({"version":1,"command":"on","host":7})") << "The host must be a non-empty text.";
        QTest::addRow("host with off") << QByteArray(R"({"version":1,"command":"off","host":"x"})")
                                       << "has a field \"host\" that off does not take";
        QTest::addRow("files as text")
            << QByteArray(R"({"version":1,"command":"upload","files":"/etc/passwd"})")
            << "The files must be a list of paths.";
        QStringList many;
        // The <= makes one path more than allowed: with the limit of 10000 named below, i runs
        // from 0 to 10000 and gives 10001. The line, some 160 KB, must stay below
        // InstanceRequest::maxLineBytes, or the reply would be about its length instead.
        for (qsizetype i = 0; i <= InstanceRequest::maxFiles; ++i)
            many.append(QStringLiteral("\"/tmp/%1.png\"").arg(i));
        QTest::addRow("too many files")
            << (R"({"version":1,"command":"upload","files":[)" + many.join(QLatin1Char(',')).toUtf8() + "]}")
            << "at most 10000 files";
        QTest::addRow("relative file") << QByteArray(R"({"version":1,"command":"upload","files":["a.png"]})")
                                       << "Every file must be given by its absolute path.";
        QTest::addRow("no files") << QByteArray(R"({"version":1,"command":"upload","files":[]})")
                                  << "Nothing to upload";
    }

    // Whatever opens the socket gets an answer, and the next request is served as usual.
    void malformedRequestsGetAnErrorReply() {
        // Writes to the socket directly, so the checks of the receiving side are tested without
        // the command line's own checks in front of them.
        QFETCH(QByteArray, line);
        QFETCH(QString, message);
        QLocalSocket socket;
        socket.connectToServer(SingleInstance::defaultSocketPath());
        QVERIFY(socket.waitForConnected(5000));
        // The line break ends a request; without it the instance would go on waiting for the rest
        // of the line.
        socket.write(line + '\n');
        // The answer is produced in this same thread, so the event loop has to run; a blocking
        // wait on the socket would hold up the very code that replies.
        QTRY_VERIFY(socket.canReadLine());
        const QJsonObject reply = QJsonDocument::fromJson(socket.readLine()).object();
        QCOMPARE(reply.value("version").toInt(), 1);
        // The default of true makes a reply without an "ok" field fail.
        QCOMPARE(reply.value("ok").toBool(true), false);
        QVERIFY2(reply.value("message").toString().contains(message),
                 qPrintable(reply.value("message").toString()));

        // Sent over the same connection, which shows that a bad request neither closes it nor
        // leaves a remainder that spoils the next line.
        socket.write(R"({"version":1,"command":"status"})"
                     "\n");
        QTRY_VERIFY(socket.canReadLine());
        const QJsonObject status = QJsonDocument::fromJson(socket.readLine()).object();
        QCOMPARE(status.value("ok").toBool(), true);
        // Paste mode is still off, so the rejected request has not been carried out in part.
        QCOMPARE(status.value("status").toObject().value("connectionPhase").toString(), "off");
    }

    // A sender that never ends its line must not make the instance collect without limit: it gets
    // one error reply and the connection is closed.
    void anEndlessLineIsCutOff() {
        QLocalSocket socket;
        socket.connectToServer(SingleInstance::defaultSocketPath());
        QVERIFY(socket.waitForConnected(5000));
        QByteArray received;
        // Collects the reply as it comes in, since it arrives while the wait below is running.
        connect(&socket, &QLocalSocket::readyRead, &socket, [&] { received += socket.readAll(); });
        QSignalSpy closed(&socket, &QLocalSocket::disconnected);
        // One megabyte (1 << 20 bytes) over the limit and without a line break, so the limit on
        // the length is the only thing that can end the request.
        socket.write(QByteArray(InstanceRequest::maxLineBytes + (1 << 20), 'x'));
        QVERIFY(closed.wait(30000));
        const QJsonObject reply = QJsonDocument::fromJson(received).object();
        QCOMPARE(reply.value("message").toString(), "The request is too long.");
        // Cutting off one connection must leave the instance serving others.
        QCOMPARE(ferrywick({"status"}).exitCode, 0);
    }

    // With no instance: status and off say so; toggle starts the program and reports.
    void withoutARunningInstance() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        // The separate runtime folder hides the instance inside this process: the socket is looked
        // for there, and none exists yet.
        const QProcessEnvironment env = freshSession(home);

        for (const char* command : {"status", "off", "copy-last"}) {
            const Run run = ferrywick({QString::fromLatin1(command)}, 20000, QString(), env);
            QCOMPARE(run.exitCode, 1);
            QCOMPARE(run.err.trimmed(), QStringLiteral("ferrywick: Ferrywick is not running."));
        }

        // No host is chosen in this fresh home, so paste mode cannot come on.
        Run run = ferrywick({"toggle"}, sshTimeoutMs, QString(), env);
        // Asked before any check, so that the guard below knows which process to stop even if the
        // first comparison fails.
        const qint64 started = instancePid(home.filePath(QStringLiteral("run/ferrywick.socket")));
        const auto stop = qScopeGuard([started] {
            // instancePid() gives 0 when nothing answers, and kill() with 0 would signal the whole
            // process group, this test included.
            if (started > 0)
                ::kill(static_cast<pid_t>(started), SIGTERM);
        });
        // The command fails because paste mode did not come on, yet the program it started keeps
        // running, as the status request below shows.
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err.trimmed(), QStringLiteral("ferrywick: Pick an SSH host first."));
        QVERIFY(started > 0);
        run = ferrywick({"status", "--json"}, 20000, QString(), env);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(QJsonDocument::fromJson(run.out.toUtf8()).object().value("pasteMode").toBool(true), false);
    }

    // Autostart and session restore, or several `ferrywick upload … &`, start the program at the
    // same moment: one of them runs on, every other one leaves.
    void fiveSimultaneousStartsGiveOneProgram() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QProcessEnvironment env = freshSession(home);
        std::vector<std::unique_ptr<QProcess>> launches;
        for (int i = 0; i < 5; ++i) {
            auto process = std::make_unique<QProcess>();
            process->setProcessEnvironment(env);
            // Passes what the launches write to standard error on to the test's own, where it
            // helps to explain a failure.
            process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            launches.push_back(std::move(process));
        }
        // Started in a loop of their own, after all five are set up, so that the starts come as
        // close together as possible.
        for (auto& process : launches)
            process->start(QStringLiteral(FERRYWICK_PROGRAM), QStringList());
        // Also ends the one that is meant to keep running; for those that have already left, both
        // calls have nothing to do.
        const auto stop = qScopeGuard([&launches] {
            for (auto& process : launches) {
                process->terminate();
                process->waitForFinished(10000);
            }
        });
        // Waits for exactly four of the five to end, running the event loop so that each QProcess
        // notices its exit.
        QTRY_VERIFY_WITH_TIMEOUT(
            std::count_if(launches.begin(), launches.end(),
                          [](const auto& p) { return p->state() == QProcess::NotRunning; }) == 4,
            60000);
        const qint64 listener = instancePid(home.filePath(QStringLiteral("run/ferrywick.socket")));
        for (const auto& process : launches) {
            if (process->state() == QProcess::NotRunning) {
                // Leaving because another one was first is no failure: the exit has to be a normal
                // one with code 0.
                QCOMPARE(process->exitStatus(), QProcess::NormalExit);
                QCOMPARE(process->exitCode(), 0);
            } else {
                // The survivor must also be the one holding the socket; a program that runs on
                // without it could not be reached by any command.
                QCOMPARE(process->processId(), listener);
            }
        }
    }

private:
    // An environment in which the program finds neither the settings nor the instance of this
    // process: home, runtime and XDG folders all lie below the given folder, which must outlive
    // the processes started with it.
    static QProcessEnvironment freshSession(const QTemporaryDir& home) {
        QDir(home.path()).mkpath(QStringLiteral("run"));
        // The XDG base directory specification wants the runtime folder open to its owner alone.
        QFile::setPermissions(home.filePath(QStringLiteral("run")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_RUNTIME_DIR", home.filePath(QStringLiteral("run")));
        env.insert("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")));
        env.insert("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")));
        env.insert("XDG_DATA_HOME", home.filePath(QStringLiteral("data")));
        env.insert("XDG_STATE_HOME", home.filePath(QStringLiteral("state")));
        // A Wayland display is usually named relative to the runtime folder, which has just been
        // moved, so the inherited name would lead nowhere.
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        return env;
    }

    // Runs the built program, waiting on it without blocking the instance in this process.
    Run ferrywick(const QStringList& arguments, int timeoutMs = 20000, const QString& folder = QString(),
                  const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
        // The environment given by default is read anew at each call, so it includes what main()
        // has set up by then.
        QProcess process;
        process.setProcessEnvironment(env);
        if (!folder.isEmpty())
            process.setWorkingDirectory(folder);
        QSignalSpy finished(&process, &QProcess::finished);
        process.start(QStringLiteral(FERRYWICK_PROGRAM), arguments);
        Run run;
        // finished.wait() spins the event loop, and it must: the child waits for an answer that
        // the instance in this process gives. QProcess::waitForFinished() here would leave both
        // sides waiting until the timeout.
        if (!process.waitForStarted() || !finished.wait(timeoutMs)) {
            // Killed and waited for, so that no child outlives its QProcess; the exit code is
            // still -1 then, and the text tells a timeout from an error of the program.
            process.kill();
            process.waitForFinished();
            run.err = QStringLiteral("did not finish in time");
            return run;
        }
        // After a crash exitCode() has no meaning, so -1 stands in for it.
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    // The process listening on the socket, from the kernel's record of the connection.
    static qint64 instancePid(const QString& socketPath) {
        // Connecting is enough, no request is sent. A result of 0 means that nobody listens or
        // that the kernel gave no answer, so callers must check it before using it as a process
        // id.
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        if (!socket.waitForConnected(5000))
            return 0;
        ucred credentials{};
        socklen_t size = sizeof credentials;
        if (::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials,
                         &size) != 0)
            return 0;
        return credentials.pid;
    }

    // Writes two files: the config with the given hosts, and an extra one holding only the
    // included alias. Both are closed on return, so their contents are on disk when ssh or the
    // state reads them.
    bool writeSshConfig(const QStringList& hosts) const {
        QFile included(QDir::home().filePath(QStringLiteral(".ssh/config.d/extra")));
        // mkpath comes first in the condition because the file cannot be created before its folder
        // exists.
        if (!QDir::home().mkpath(QStringLiteral(".ssh/config.d")) || !included.open(QIODevice::WriteOnly))
            return false;
        included.write(QStringLiteral("Host %1\n    HostName 127.0.0.1\n").arg(includedAlias).toUtf8());
        QFile file(m_sshConfig);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        // Stands above the first Host line, since ssh applies an Include inside a Host block only
        // to the hosts of that block. A relative path in a user's config is taken from ~/.ssh.
        file.write("Include config.d/*\n\n");
        for (const QString& host : hosts)
            file.write(QStringLiteral("Host %1\n    HostName 127.0.0.1\n\n").arg(host).toUtf8());
        return true;
    }

    // Gives the full path, or an empty one when the file could not be written whole. The file is
    // closed on return, so a child process can read all of it.
    QString writeLocal(const QString& name, const QByteArray& bytes) const {
        const QString path = m_local.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        return path;
    }

    // The path passes through a shell on the remote side, hence the quoting. A failed read gives a
    // marker that equals no test file, so the comparison fails with something readable.
    QByteArray remoteBytes(const QString& remotePath) const {
        const SshServer::RemoteResult result =
            m_server.runRemote(QStringLiteral("cat ") + SSHUploader::shellQuote(remotePath));
        return result.status == 0 ? result.standardOutput : QByteArray("(missing)");
    }

    // Members are destroyed from the last to the first, and this order relies on it: the socket
    // goes before the handler it calls, the handler before the state it refers to, and the state
    // before the pasteboard and server it was given.
    SshServer m_server;
    QTemporaryDir m_local;
    QString m_sshConfig;
    FakePasteboard m_pasteboard;
    std::unique_ptr<StateUnderTest> m_instance;
    std::unique_ptr<CommandHandler> m_handler;
    std::unique_ptr<SingleInstance> m_single;
};

// The temporary home is declared first and so is deleted last, once the test and the application
// are gone.
int main(int argc, char** argv) {
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    // Has to come before the test runs, as initTestCase overwrites .ssh/config below QDir::home().
    useTemporaryHome(home);
    QApplication app(argc, argv);
    CommandLineTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "CommandLineTest.moc"
