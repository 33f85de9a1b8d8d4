#include "SingleInstance.h"

#include "RuntimeFolder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <algorithm>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// What a plain second launch sends; kept as a bare word so that launches of any
// version raise any other version's window.
const QByteArray activateMessage = QByteArrayLiteral("activate\n");
constexpr int connectTimeoutMs = 2000;
// How long a launch waits for the instance that holds the lock to start listening.
constexpr int claimLimitMs = 15000;
constexpr int claimRetryMs = 50;

// A folder only this user can enter: created 0700, refused when someone else owns
// it or others may enter it, so no one else can put a socket where we look.
bool isPrivateFolder(const QString& path) {
    QDir().mkpath(path);
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

} // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent)
    , m_socketPath(std::move(socketPath)) {}

SingleInstance::~SingleInstance() {
    // The server removes its socket file by name when it closes: that must happen while the
    // lock still keeps the next instance from putting its own socket there.
    delete m_server;
    m_server = nullptr;
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

QString SingleInstance::defaultSocketPath() {
    const QString folder = RuntimeFolder::base();
    // The fallback folder is ours to create; the session's runtime directory is the system's.
    const mode_t old = ::umask(077);
    const bool ok = isPrivateFolder(folder);
    ::umask(old);
    if (!ok)
        return {};
    return QDir(folder).filePath(QStringLiteral("ferrywick.socket"));
}

SingleInstance::Role SingleInstance::claim() {
    if (m_socketPath.isEmpty()) {
        m_errorString = QStringLiteral("No private folder for the instance socket.");
        return Role::alone;
    }
    // The running instance holds the lock for as long as it lives, and the kernel lets go of it
    // when the process ends however it ends. So of any number of launches at the same moment
    // exactly one takes it, and a socket file found by the holder is left over from a process
    // that is gone: only then is it removed.
    const QDeadlineTimer deadline(claimLimitMs);
    for (;;) {
        switch (takeLock()) {
        case Lock::taken:
            // An older Ferrywick, which knows no lock, may still be listening.
            if (activateRunning()) {
                releaseLock();
                return Role::secondary;
            }
            QLocalServer::removeServer(m_socketPath);
            return listen() ? Role::primary : Role::alone;
        case Lock::unavailable:
            if (activateRunning())
                return Role::secondary;
            return listen() ? Role::primary : Role::alone;
        case Lock::held:
            break;
        }
        if (activateRunning())
            return Role::secondary;
        if (deadline.hasExpired()) {
            // The holder lives but does not answer; a second instance would upload every image twice.
            m_errorString = QStringLiteral("Another Ferrywick is starting but does not answer.");
            return Role::secondary;
        }
        QThread::msleep(claimRetryMs);
    }
}

SingleInstance::Lock SingleInstance::takeLock() {
    if (m_lockFd < 0) {
        const QByteArray path = QFile::encodeName(m_socketPath + QStringLiteral(".lock"));
        m_lockFd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_lockFd < 0) {
            m_errorString = QStringLiteral("Cannot open the instance lock: %1").arg(qt_error_string(errno));
            return Lock::unavailable;
        }
    }
    // flock, not fcntl: a lock per open file, so it holds between instances in one process too,
    // and the descriptor is closed on exec, so no child program keeps it after we end.
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0)
        return Lock::taken;
    return errno == EWOULDBLOCK ? Lock::held : Lock::unavailable;
}

void SingleInstance::releaseLock() {
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    m_lockFd = -1;
}

bool SingleInstance::askRunningToShow(const QString& socketPath) {
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address{};
    if (path.isEmpty() || path.size() >= qsizetype(sizeof address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::copy(path.begin(), path.end(), address.sun_path);
    // Non-blocking: a listener too busy to take the connection at once is left to claim().
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    const bool sent = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                      ::send(fd, activateMessage.constData(), size_t(activateMessage.size()), MSG_NOSIGNAL) ==
                          ssize_t(activateMessage.size());
    ::close(fd);
    return sent;
}

bool SingleInstance::activateRunning() {
    if (m_socketPath.isEmpty())
        return false;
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
    if (!m_server)
        m_server = new QLocalServer(this);
    // Qt's own access option binds elsewhere and renames over whatever is at the path; the
    // folder is private already, and the socket is made private as it is bound.
    const mode_t old = ::umask(077);
    const bool listening = m_server->listen(m_socketPath);
    ::umask(old);
    if (!listening) {
        m_errorString = m_server->errorString();
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QObject::destroyed, this, [this, socket] {
                m_busy.remove(socket);
                m_cutOff.remove(socket);
            });
            // Qt stops reading from the connection once this much waits, also while a request is
            // being answered and nothing is taken from the buffer.
            socket->setReadBufferSize(InstanceRequest::maxLineBytes + 1);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequests(socket); });
            // A client that sends and never reads has its further lines wait for its replies to go.
            connect(socket, &QLocalSocket::bytesWritten, this, [this, socket] { readRequests(socket); });
        }
    });
    return true;
}

void SingleInstance::readRequests(QLocalSocket* socket) {
    if (m_cutOff.contains(socket)) {
        socket->readAll();
        return;
    }
    while (!m_busy.contains(socket) && socket->bytesToWrite() <= InstanceRequest::maxLineBytes &&
           socket->canReadLine()) {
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
    // A line that never ends is not a request, and lines sent on while one is answered wait in
    // the buffer: either way no more than one line's worth is kept.
    const bool waiting = m_busy.contains(socket) || !socket->canReadLine();
    if (waiting && socket->bytesAvailable() > InstanceRequest::maxLineBytes)
        cutOff(socket);
}

void SingleInstance::cutOff(QLocalSocket* socket) {
    m_busy.remove(socket);
    m_cutOff.insert(socket);
    socket->write(InstanceReply::failure(QStringLiteral("The request is too long.")).toLine());
    socket->flush();
    socket->readAll();
    // The sender gets the reply and then the end of the stream. Closing outright with its data
    // unread would reset the connection and lose the reply; what it still sends is read and
    // dropped until it closes its end.
    ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
}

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
    if (!m_busy.remove(socket.data()))
        co_return; // cut off meanwhile
    socket->write(reply.toLine());
    // Queued: a reply that was ready at once would otherwise read the next line from inside the
    // call that read this one, one level deeper for every line waiting.
    QMetaObject::invokeMethod(
        this,
        [this, socket] {
            if (socket)
                readRequests(socket.data());
        },
        Qt::QueuedConnection);
}
