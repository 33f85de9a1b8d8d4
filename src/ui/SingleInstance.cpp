/*
 * Keeps one process per user behind a local socket. claim() first tries to hand the activation
 * word to a listener on the path and listens itself only when that fails; askRunningToShow() does
 * the same asking with plain system calls. On the listening side, lines go through readRequests():
 * the bare word raises the signal, anything else is parsed and handed to answer(), which may
 * suspend. m_busy holds the sockets whose answer is pending, so one connection's parsed requests
 * run one at a time.
 */
#include "SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <algorithm>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// What a plain second launch sends; kept as a bare word so that launches of any
// version raise any other version's window.
const QByteArray activateMessage = QByteArrayLiteral("activate\n");
constexpr int connectTimeoutMs = 2000;

// A folder only this user can enter: created 0700, refused when someone else owns
// it or others may enter it, so no one else can put a socket where we look.
bool isPrivateFolder(const QString& path) {
    // An existing folder keeps its mode here, so the check below decides about it.
    QDir().mkpath(path);
    struct stat info {};
    // lstat() does not follow a symbolic link, so a link in the folder's place fails the S_ISDIR
    // test.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    // Mode 0700 passes, as 0700 & 077 is 0; 0750 leaves 050 and is refused.
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

} // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent)
    , m_socketPath(std::move(socketPath)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultSocketPath() {
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty()) {
        folder = QDir(QDir::tempPath()).filePath(QStringLiteral("ferrywick-%1").arg(::getuid()));
        // The mask turns mkpath()'s 0777 into 0700 at creation, leaving no moment when others
        // could enter. It applies to the whole process, so it is put back at once.
        const mode_t old = ::umask(077);
        const bool ok = isPrivateFolder(folder);
        ::umask(old);
        if (!ok)
            return {};
    } else if (!isPrivateFolder(folder)) {
        // A runtime folder that is set but not private does not fall back to the temporary one.
        return {};
    }
    return QDir(folder).filePath(QStringLiteral("ferrywick.socket"));
}

// The order matters: the socket file may be removed only after a second failed request, or a
// process that began listening in between would lose its path. With an empty path every step fails
// at once and the result is alone.
SingleInstance::Role SingleInstance::claim() {
    if (activateRunning())
        return Role::secondary;
    if (listen())
        return Role::primary;
    // Another launch may have started listening since we asked.
    if (activateRunning())
        return Role::secondary;
    // Nobody answers on the socket file: a process ended without removing it.
    QLocalServer::removeServer(m_socketPath);
    return listen() ? Role::primary : Role::alone;
}

bool SingleInstance::askRunningToShow(const QString& socketPath) {
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address{};
    // The path must leave room for the closing zero that the cleared address supplies: with
    // Linux's 108 bytes, 107 pass and 108 are refused.
    if (path.isEmpty() || path.size() >= qsizetype(sizeof address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::copy(path.begin(), path.end(), address.sun_path);
    // Non-blocking: a listener too busy to take the connection at once is left to claim().
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // MSG_NOSIGNAL turns a peer that has gone into an error instead of a fatal SIGPIPE. True means
    // the whole line was handed to the kernel, not that a window was raised.
    const bool sent = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                      ::send(fd, activateMessage.constData(), size_t(activateMessage.size()), MSG_NOSIGNAL) ==
                          ssize_t(activateMessage.size());
    ::close(fd);
    return sent;
}

bool SingleInstance::activateRunning() {
    if (m_socketPath.isEmpty())
        return false;
    // Works without an event loop by blocking, up to the timeout for connecting and again for
    // writing.
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(connectTimeoutMs))
        return false;
    socket.write(activateMessage);
    if (!socket.waitForBytesWritten(connectTimeoutMs))
        return false;
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::listen() {
    if (m_socketPath.isEmpty()) {
        m_errorString = QStringLiteral("No private folder for the instance socket.");
        return false;
    }
    // claim() may call this twice, so the server is made once and reused. Its access option has to
    // be set before listen() creates the socket.
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
    }
    if (!m_server->listen(m_socketPath)) {
        m_errorString = m_server->errorString();
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            // By the time destroyed is emitted the QLocalSocket part is gone; the pointer serves
            // only as a key here.
            connect(socket, &QObject::destroyed, this, [this, socket] { m_busy.remove(socket); });
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequests(socket); });
        }
    });
    return true;
}

void SingleInstance::readRequests(QLocalSocket* socket) {
    // Stops while an answer is pending; the remaining lines stay in the socket's buffer until
    // answer() calls back in here.
    while (!m_busy.contains(socket) && socket->canReadLine()) {
        const QByteArray line = socket->readLine();
        if (line == activateMessage) {
            emit activationRequested();
            continue;
        }
        std::variant<InstanceRequest, QString> parsed = InstanceRequest::fromLine(line);
        if (const QString* error = std::get_if<QString>(&parsed)) {
            socket->write(InstanceReply::failure(*error).toLine());
            continue;
        }
        m_busy.insert(socket);
        answer(socket, std::get<InstanceRequest>(std::move(parsed)));
    }
    // A line that never ends is not a request; it gets no more buffer.
    if (!socket->canReadLine() && socket->bytesAvailable() > InstanceRequest::maxLineBytes) {
        socket->write(InstanceReply::failure(QStringLiteral("The request is too long.")).toLine());
        socket->flush();
        socket->disconnectFromServer();
    }
}

// Either object may be deleted while the handler is awaited, hence the two guarded pointers. An
// activate request that comes in parsed form gets a success reply, while the bare word gets none.
QCoro::Task<> SingleInstance::answer(QPointer<QLocalSocket> socket, InstanceRequest request) {
    QPointer<SingleInstance> self(this);
    InstanceReply reply = InstanceReply::success();
    if (request.command == InstanceRequest::Command::activate)
        emit activationRequested();
    else if (m_handler)
        reply = co_await m_handler(std::move(request));
    else
        reply = InstanceReply::failure(QStringLiteral("This Ferrywick takes no commands."));
    if (!self || !socket)
        co_return;
    m_busy.remove(socket.data());
    socket->write(reply.toLine());
    // Lines that arrived during the wait have already had their readyRead, so they must be picked
    // up from here.
    readRequests(socket.data());
}
