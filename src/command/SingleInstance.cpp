#include "SingleInstance.h"

#include "RuntimeFolder.h"
#include "UnixSocket.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <cstring>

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
constexpr int listenBacklog = 64;
constexpr qsizetype readChunkBytes = 64 * 1024;

// A folder only this user can enter: created 0700, refused when someone else owns
// it or others may enter it, so no one else can put a socket where we look.
bool isPrivateFolder(const QString& path) {
    QDir().mkpath(path);
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

// Asks the instance listening on path to show its window; false when none took the request
// before the deadline.
bool sendActivation(const QString& path, QDeadlineTimer deadline) {
    const int fd = UnixSocket::connectTo(path, deadline);
    if (fd < 0)
        return false;
    const bool sent = UnixSocket::writeAll(fd, activateMessage, deadline);
    ::close(fd);
    return sent;
}

} // namespace

struct SingleInstance::Connection {
    int fd = -1;
    QSocketNotifier* readable = nullptr;
    QSocketNotifier* writable = nullptr;
    QByteArray input;
    QByteArray output;
    // A request from it is being answered; its next line waits.
    bool busy = false;
    // Told its request is too long: what it still sends is dropped until it closes.
    bool cutOff = false;
    // Its end of the stream goes once the waiting bytes are out.
    bool shutDownAfterFlush = false;
};

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent)
    , m_socketPath(std::move(socketPath)) {}

SingleInstance::~SingleInstance() {
    // The socket file is removed by name: that must happen while the lock still keeps the next
    // instance from putting its own socket there.
    while (!m_connections.empty())
        closeConnection(m_connections.begin()->first);
    stopListening();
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
            ::unlink(QFile::encodeName(m_socketPath).constData());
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
    // One try: a listener too busy to take the connection at once is left to claim().
    return sendActivation(socketPath, QDeadlineTimer(0));
}

bool SingleInstance::activateRunning() {
    return sendActivation(m_socketPath, QDeadlineTimer(connectTimeoutMs));
}

bool SingleInstance::listen() {
    sockaddr_un address{};
    if (!UnixSocket::address(m_socketPath, address)) {
        m_errorString = QStringLiteral("The instance socket's path is too long.");
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        m_errorString = QStringLiteral("Cannot make the instance socket: %1").arg(qt_error_string(errno));
        return false;
    }
    // The folder is private already, and the socket is made private as it is bound.
    const mode_t old = ::umask(077);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::umask(old);
    if (!bound || ::listen(fd, listenBacklog) != 0) {
        m_errorString = QStringLiteral("Cannot listen on %1: %2").arg(m_socketPath, qt_error_string(errno));
        ::close(fd);
        // A file it bound is ours to remove; one it could not bind is not.
        if (bound)
            ::unlink(QFile::encodeName(m_socketPath).constData());
        return false;
    }
    m_listenFd = fd;
    m_listenNotifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(m_listenNotifier, &QSocketNotifier::activated, this, [this] { acceptConnections(); });
    return true;
}

void SingleInstance::stopListening() {
    if (m_listenFd < 0)
        return;
    delete m_listenNotifier;
    m_listenNotifier = nullptr;
    ::close(m_listenFd);
    m_listenFd = -1;
    ::unlink(QFile::encodeName(m_socketPath).constData());
}

qsizetype SingleInstance::waitingBytes() const {
    qsizetype total = 0;
    for (const auto& [id, connection] : m_connections)
        total += connection->input.size();
    return total;
}

SingleInstance::Connection* SingleInstance::connection(ConnectionId id) const {
    const auto found = m_connections.find(id);
    return found == m_connections.end() ? nullptr : found->second.get();
}

void SingleInstance::acceptConnections() {
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return; // EAGAIN, or out of descriptors: the rest wait for the next round
        }
        // The folder and the socket are private, and a process of another user that got a
        // descriptor to it anyway is still not taken.
        if (!UnixSocket::peerIsThisUser(fd)) {
            ::close(fd);
            continue;
        }
        const ConnectionId id = m_nextConnection++;
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        connection->readable = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
        connection->writable = new QSocketNotifier(qintptr(fd), QSocketNotifier::Write, this);
        connection->writable->setEnabled(false);
        connect(connection->readable, &QSocketNotifier::activated, this, [this, id] { receive(id); });
        connect(connection->writable, &QSocketNotifier::activated, this, [this, id] { onWritable(id); });
        m_connections.emplace(id, std::move(connection));
    }
}

void SingleInstance::receive(ConnectionId id) {
    Connection* c = connection(id);
    if (!c)
        return;
    bool ended = false;
    // No more than a line's worth is taken in while it waits to be read; the rest stays with the
    // kernel, which then holds the sender back.
    while (c->cutOff || c->input.size() <= InstanceRequest::maxLineBytes) {
        char chunk[readChunkBytes];
        const qsizetype room =
            c->cutOff ? readChunkBytes
                      : std::min(readChunkBytes, InstanceRequest::maxLineBytes + 1 - c->input.size());
        const ssize_t received = ::recv(c->fd, chunk, size_t(room), 0);
        if (received > 0) {
            if (!c->cutOff)
                c->input.append(chunk, received);
            continue;
        }
        if (received < 0 && errno == EINTR)
            continue;
        ended = received == 0 || errno != EAGAIN;
        break;
    }
    if (!c->cutOff)
        readRequests(id);
    // What it sent before it closed has been read; a reply can no longer reach it.
    if (ended)
        closeConnection(id);
}

void SingleInstance::readRequests(ConnectionId id) {
    Connection* c = connection(id);
    if (!c || c->cutOff)
        return;
    while (!c->busy && c->output.size() <= InstanceRequest::maxLineBytes) {
        const qsizetype end = c->input.indexOf('\n');
        if (end < 0)
            break;
        const QByteArray line = c->input.left(end + 1);
        c->input.remove(0, end + 1);
        if (line == activateMessage) {
            emit activationRequested();
            if (!(c = connection(id)))
                return;
            continue;
        }
        std::variant<InstanceRequest, QString> parsed = InstanceRequest::fromLine(line);
        if (const QString* error = std::get_if<QString>(&parsed)) {
            send(*c, InstanceReply::failure(*error).toLine());
            continue;
        }
        c->busy = true;
        answer(id, std::get<InstanceRequest>(std::move(parsed)));
        if (!(c = connection(id)))
            return;
    }
    // A line that never ends is not a request, and lines sent on while one is answered wait in
    // the buffer: either way no more than one line's worth is kept.
    const bool waiting = c->busy || !c->input.contains('\n');
    if (waiting && c->input.size() > InstanceRequest::maxLineBytes) {
        cutOff(*c);
        return;
    }
    c->readable->setEnabled(c->input.size() <= InstanceRequest::maxLineBytes);
}

void SingleInstance::send(Connection& connection, const QByteArray& bytes) {
    connection.output += bytes;
    flush(connection);
}

void SingleInstance::flush(Connection& connection) {
    while (!connection.output.isEmpty()) {
        const ssize_t sent = ::send(connection.fd, connection.output.constData(),
                                    size_t(connection.output.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            connection.output.remove(0, sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && errno == EAGAIN) {
            connection.writable->setEnabled(true);
            return;
        }
        // The reader is gone; it is closed when its end of the stream is read.
        connection.output.clear();
        connection.writable->setEnabled(false);
        return;
    }
    connection.writable->setEnabled(false);
    if (connection.shutDownAfterFlush) {
        connection.shutDownAfterFlush = false;
        ::shutdown(connection.fd, SHUT_WR);
    }
}

void SingleInstance::onWritable(ConnectionId id) {
    Connection* c = connection(id);
    if (!c)
        return;
    flush(*c);
    // A client that sends and never reads has its further lines wait for its replies to go.
    if (c->output.size() <= InstanceRequest::maxLineBytes)
        readRequests(id);
}

void SingleInstance::cutOff(Connection& connection) {
    connection.busy = false;
    connection.cutOff = true;
    connection.input.clear();
    connection.input.squeeze();
    connection.readable->setEnabled(true);
    // The sender gets the reply and then the end of the stream. Closing outright with its data
    // unread would reset the connection and lose the reply; what it still sends is read and
    // dropped until it closes its end.
    connection.shutDownAfterFlush = true;
    send(connection, InstanceReply::failure(QStringLiteral("The request is too long.")).toLine());
}

void SingleInstance::closeConnection(ConnectionId id) {
    const auto found = m_connections.find(id);
    if (found == m_connections.end())
        return;
    std::unique_ptr<Connection> connection = std::move(found->second);
    m_connections.erase(found);
    // The notifiers may be the ones whose signal is being delivered.
    for (QSocketNotifier* notifier : {connection->readable, connection->writable}) {
        notifier->setEnabled(false);
        notifier->deleteLater();
    }
    ::close(connection->fd);
}

QCoro::Task<> SingleInstance::answer(ConnectionId id, InstanceRequest request) {
    QPointer<SingleInstance> self(this);
    InstanceReply reply = InstanceReply::success();
    if (request.command == InstanceRequest::Command::activate)
        emit activationRequested();
    else if (m_handler)
        reply = co_await m_handler(std::move(request));
    else
        reply = InstanceReply::failure(QStringLiteral("This Ferrywick takes no commands."));
    if (!self)
        co_return;
    Connection* c = connection(id);
    if (!c || !c->busy)
        co_return; // closed, or cut off meanwhile
    c->busy = false;
    send(*c, reply.toLine());
    // Queued: a reply that was ready at once would otherwise read the next line from inside the
    // call that read this one, one level deeper for every line waiting.
    QMetaObject::invokeMethod(
        this, [this, id] { readRequests(id); }, Qt::QueuedConnection);
}
