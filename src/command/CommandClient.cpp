/*
 * Sends one request over the instance's socket, waits for the one-line reply and turns it into
 * terminal output and an exit status of 0 or 1. run() tries exchange() first; when nobody listens
 * and the command permits it, startProgram() launches the program detached and polls until the
 * socket accepts, and the exchange is made once more. report() then prints results to m_out and
 * complaints to m_err. A failed exchange or start leaves its sentence in m_failure, while
 * notRunning leaves none, so run() has to supply the words for that case itself.
 */
#include "CommandClient.h"

#include "ForeignText.h"
#include "UnixSocket.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QProcess>
#include <QScopeGuard>
#include <QThread>

#include <csignal>
#include <unistd.h>

namespace {

// Bounds the connecting only, for the probe as well as for the real exchange; the wait for a reply
// has no limit on this side.
constexpr int connectTimeoutMs = 2000;
// Looked at between polls, so a probe begun just before the end may still finish and count.
constexpr int startTimeoutMs = 30000;

// For off, status and copyLast this is false: run() then reports an error instead of starting the
// program.
bool mayStartProgram(InstanceRequest::Command command) {
    return command == InstanceRequest::Command::activate || command == InstanceRequest::Command::on ||
           command == InstanceRequest::Command::toggle || command == InstanceRequest::Command::upload ||
           command == InstanceRequest::Command::retry;
}

// Paths, sentences and status texts come from the server or the clipboard: a terminal must not
// take them for commands.
QByteArray line(const QString& text) {
    // The newline goes on after the cleaning, which could otherwise take it out as a control
    // character.
    return Text::withoutControlCharacters(text).toUtf8() + '\n';
}

// Whether an instance listens on path; it is left at once.
bool isListening(const QString& path) {
    // The instance sees this probe as a connection that ends without a request.
    const int fd = UnixSocket::connectTo(path, QDeadlineTimer(connectTimeoutMs));
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace

// The streams are borrowed: they are written and flushed here but not closed, so they must outlive
// the client.
CommandClient::CommandClient(QString socketPath, QString programPath, FILE* out, FILE* err)
    : m_socketPath(std::move(socketPath))
    , m_programPath(std::move(programPath))
    , m_out(out)
    , m_err(err) {}

int CommandClient::run(const CommandLine& commandLine) {
    InstanceReply reply;
    Exchange outcome = exchange(commandLine.request, reply);
    // notRunning is returned before anything is written, so sending the request again after a
    // start can't carry it out twice. After failed it may already have been acted on, and it is
    // not repeated.
    if (outcome == Exchange::notRunning) {
        if (!mayStartProgram(commandLine.request.command)) {
            printError(QStringLiteral("Ferrywick is not running."));
            return 1;
        }
        if (!startProgram()) {
            printError(m_failure);
            return 1;
        }
        outcome = exchange(commandLine.request, reply);
    }
    if (outcome != Exchange::answered) {
        // Here notRunning can only come from the second exchange: the program listened for the
        // probe and was gone when the request followed.
        printError(outcome == Exchange::notRunning ? QStringLiteral("Ferrywick stopped before it answered.")
                                                   : m_failure);
        return 1;
    }
    return report(commandLine, reply);
}

CommandClient::Exchange CommandClient::exchange(const InstanceRequest& request, InstanceReply& reply) {
    if (m_socketPath.isEmpty())
        return Exchange::notRunning;
    const int fd = UnixSocket::connectTo(m_socketPath, QDeadlineTimer(connectTimeoutMs));
    if (fd < 0)
        return Exchange::notRunning;
    // Closes the socket on each return below, the failed ones included.
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    // Uploads and connection tests take as long as the server needs; the instance's own
    // time limits end them. A request the instance refuses to take in whole still gets its
    // reply, read after the failed write.
    UnixSocket::writeAll(fd, request.toLine(), QDeadlineTimer::Forever);
    QByteArray received;
    const std::optional<QByteArray> answer = UnixSocket::readLine(fd, received, QDeadlineTimer::Forever);
    if (!answer) {
        m_failure = QStringLiteral("Ferrywick closed the connection without an answer; "
                                   "it may be an older version. Quit it and start it again.");
        return Exchange::failed;
    }
    const std::optional<InstanceReply> parsed = InstanceReply::fromLine(*answer);
    if (!parsed) {
        m_failure = QStringLiteral("Ferrywick answered in a form this command does not understand.");
        return Exchange::failed;
    }
    // Assigned only once the whole answer has been parsed, so the caller's reply stays untouched
    // on failure.
    reply = *parsed;
    return Exchange::answered;
}

bool CommandClient::startProgram() {
    // One of the two is enough, and a variable that is set but empty counts as missing.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        m_failure = QStringLiteral("Ferrywick is not running and cannot start without a graphical session "
                                   "(no DISPLAY or WAYLAND_DISPLAY is set).");
        return false;
    }
    QProcess process;
    process.setProgram(m_programPath);
    // The detached program outlives this command. With inherited streams it could write into the
    // terminal later, and a pipe reading this command's output would not see its end until the
    // program quit.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    qint64 pid = 0;
    // Success means only that the process was launched, not that it listens yet; the loop below
    // finds that out.
    if (!process.startDetached(&pid)) {
        m_failure = QStringLiteral("Ferrywick could not be started: %1").arg(process.errorString());
        return false;
    }
    const QDeadlineTimer deadline(startTimeoutMs);
    while (!deadline.hasExpired()) {
        if (isListening(m_socketPath))
            return true;
        // Another launch may have won the socket, so a started program that ended is not
        // yet a failure; only one that ended with nobody listening is.
        if (::kill(static_cast<pid_t>(pid), 0) != 0) {
            // The second probe covers the gap since the first. For example, the first finds
            // nobody, another launch takes the socket, and our program notices it and quits: the
            // process is gone, yet an instance is there to answer.
            if (isListening(m_socketPath))
                return true;
            m_failure = QStringLiteral("Ferrywick was started but ended at once.");
            return false;
        }
        // Keeps the polling to about ten rounds a second while connections are refused at once.
        QThread::msleep(100);
    }
    m_failure = QStringLiteral("Ferrywick was started but did not come up within %1 seconds.")
                    .arg(startTimeoutMs / 1000);
    return false;
}

// Prints what belongs to the command, then the general failure sentence, if there is one. An
// upload can do both kinds of output: with one of two files sent, one path goes to m_out, one
// "file: error" to m_err, and the reply's false ok makes the exit status 1.
int CommandClient::report(const CommandLine& commandLine, const InstanceReply& reply) {
    switch (commandLine.request.command) {
    case InstanceRequest::Command::status:
        // A reply without a status has nothing to show here, but its message is still printed
        // below.
        if (!reply.status)
            break;
        if (commandLine.json) {
            std::fputs(QJsonDocument(reply.status->toJson()).toJson(QJsonDocument::Indented).constData(),
                       m_out);
        } else {
            const InstanceReply::Status& s = *reply.status;
            const QString none = QStringLiteral("none");
            std::fputs(line(QStringLiteral("Host: %1").arg(s.host.isEmpty() ? none : s.host)).constData(),
                       m_out);
            std::fputs(line(QStringLiteral("Paste mode: %1").arg(s.pasteMode ? "on" : "off")).constData(),
                       m_out);
            std::fputs(line(QStringLiteral("Connection: %1").arg(s.connectionPhase)).constData(), m_out);
            std::fputs(line(QStringLiteral("Last upload: %1")
                                .arg(s.lastUploadPath.isEmpty() ? none : s.lastUploadPath))
                           .constData(),
                       m_out);
            std::fputs(line(QStringLiteral("Waiting: %1").arg(s.waiting)).constData(), m_out);
            const QString watching = s.watchedFolder.isEmpty() ? none
                                     : s.watchedFolderExists
                                         ? s.watchedFolder
                                         : QStringLiteral("%1 (not there yet)").arg(s.watchedFolder);
            std::fputs(line(QStringLiteral("Watching: %1").arg(watching)).constData(), m_out);
            std::fputs(line(QStringLiteral("Status: %1").arg(s.statusText)).constData(), m_out);
        }
        break;
    case InstanceRequest::Command::upload:
        for (const InstanceReply::FileResult& file : reply.files) {
            // An empty remote path is what marks a file as not uploaded; the error text is not
            // consulted for that.
            if (!file.remotePath.isEmpty())
                std::fputs(line(file.remotePath).constData(), m_out);
            else
                printError(QStringLiteral("%1: %2").arg(file.file, file.error));
        }
        break;
    case InstanceRequest::Command::retry:
        // Only the good outcome is printed here. A failure's message is left to the common code
        // below, or it would appear twice.
        if (reply.ok && !reply.message.isEmpty())
            std::fputs(line(reply.message).constData(), m_out);
        break;
    case InstanceRequest::Command::copyLast:
        if (!reply.remotePath.isEmpty())
            std::fputs(line(reply.remotePath).constData(), m_out);
        break;
    // activate, on, off and toggle print nothing when they succeed; the exit status tells it.
    default:
        break;
    }
    if (!reply.ok && !reply.message.isEmpty())
        printError(reply.message);
    std::fflush(m_out);
    return reply.ok ? 0 : 1;
}

void CommandClient::printError(const QString& sentence) {
    std::fputs(line(QStringLiteral("ferrywick: ") + sentence).constData(), m_err);
    std::fflush(m_err);
}
