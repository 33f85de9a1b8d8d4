/*
 * Connects, writes and reads on non-blocking Unix stream sockets, with a deadline the caller sets.
 * A client gets its descriptor from connectTo, which hands it over only after the peer check, then
 * passes it to writeAll and readLine. Both try the system call first and poll only when it reports
 * EAGAIN, so data or room already there is used even after the deadline has passed. The caller
 * owns the descriptor and closes it, also after a failure.
 */
#include "UnixSocket.h"

#include <QFile>
#include <QThread>

#include <algorithm>
#include <cerrno>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int connectRetryMs = 10;

// Waits until fd is ready for events or the deadline passes; false on the deadline.
bool waitFor(int fd, short events, QDeadlineTimer deadline) {
    for (;;) {
        const qint64 remaining = deadline.remainingTime();
        pollfd entry{fd, events, 0};
        // A deadline that never expires has -1 left, which poll takes as no limit. The cap keeps a
        // very long one within int.
        const int ready = ::poll(&entry, 1, remaining < 0 ? -1 : int(std::min<qint64>(remaining, 1 << 30)));
        // An error or hang-up also counts as ready: the caller's next send or recv then reports
        // it.
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

} // namespace

bool UnixSocket::address(const QString& path, sockaddr_un& address) {
    const QByteArray name = QFile::encodeName(path);
    address = sockaddr_un{};
    // The strict limit leaves room for the closing zero, which the cleared struct supplies: with a
    // 108-byte sun_path, a name may have 107 bytes.
    if (name.isEmpty() || name.size() >= qsizetype(sizeof address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::copy(name.begin(), name.end(), address.sun_path);
    return true;
}

bool UnixSocket::peerIsThisUser(int fd) {
    ucred peer{};
    socklen_t length = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && length == sizeof peer &&
           (peer.uid == ::geteuid() || peer.uid == 0);
}

int UnixSocket::connectTo(const QString& path, QDeadlineTimer deadline) {
    sockaddr_un target{};
    if (!address(path, target))
        return -1;
    for (;;) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return -1;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) {
            if (peerIsThisUser(fd))
                return fd;
            ::close(fd);
            return -1;
        }
        // Saved first, since close may overwrite errno.
        const int error = errno;
        ::close(fd);
        // A full queue says EAGAIN on a non-blocking socket; anything else means nobody listens.
        if (error != EAGAIN || deadline.hasExpired())
            return -1;
        // Never sleeps past the deadline: with 3 ms left it waits 3, not 10.
        QThread::msleep(std::min<qint64>(connectRetryMs, std::max<qint64>(deadline.remainingTime(), 0)));
    }
}

bool UnixSocket::writeAll(int fd, const QByteArray& data, QDeadlineTimer deadline) {
    qsizetype written = 0;
    while (written < data.size()) {
        const ssize_t sent =
            ::send(fd, data.constData() + written, size_t(data.size() - written), MSG_NOSIGNAL);
        if (sent > 0) {
            written += sent;
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent == 0 || errno != EAGAIN || !waitFor(fd, POLLOUT, deadline))
            return false;
    }
    return true;
}

std::optional<QByteArray> UnixSocket::readLine(int fd, QByteArray& buffer, QDeadlineTimer deadline) {
    // Bytes before this index are known to hold no newline, so a long line arriving in pieces is
    // not searched again from its start.
    qsizetype searched = 0;
    for (;;) {
        const qsizetype end = buffer.indexOf('\n', searched);
        if (end >= 0) {
            QByteArray line = buffer.left(end + 1);
            buffer.remove(0, end + 1);
            return line;
        }
        searched = buffer.size();
        char chunk[16384];
        const ssize_t received = ::recv(fd, chunk, sizeof chunk, 0);
        if (received > 0) {
            buffer.append(chunk, received);
            continue;
        }
        if (received < 0 && errno == EINTR)
            continue;
        // An unfinished line stays in buffer.
        if (received == 0 || errno != EAGAIN || !waitFor(fd, POLLIN, deadline))
            return std::nullopt;
    }
}
