#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <optional>

struct sockaddr_un;

// The few AF_UNIX stream socket calls the instance socket needs, on plain descriptors: the
// program's start, a second launch and every command use nothing more, and do not load a
// network library for them.
namespace UnixSocket {

// Fills address with path; false when the path does not fit.
bool address(const QString& path, sockaddr_un& address);

// Whether the process at the other end runs as this user, or as root, who may act as anyone.
bool peerIsThisUser(int fd);

// A connected, non-blocking socket to the listener at path, run by this user (or root); -1 when
// nobody listens there. A listener whose queue is full is tried again until the deadline.
int connectTo(const QString& path, QDeadlineTimer deadline);

// Writes all of data to a non-blocking socket, waiting for room until the deadline.
bool writeAll(int fd, const QByteArray& data, QDeadlineTimer deadline);

// The next line from a non-blocking socket, with its newline, taken from buffer and what is read
// into it; empty when the stream ends or fails first, or the deadline passes.
std::optional<QByteArray> readLine(int fd, QByteArray& buffer, QDeadlineTimer deadline);

} // namespace UnixSocket
