#pragma once

#include "Settings.h"
#include "SshServer.h"

#include <QFile>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TestServers {

inline Settings settingsFor(const SshServer& server, const QString& remoteDir = Settings::defaultRemoteDir) {
    Settings settings;
    settings.host = server.hostAlias();
    settings.remoteDir = remoteDir;
    return settings;
}

// A port on 127.0.0.1 that nothing listens on.
inline int closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

inline QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QString writeLocalFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content) {
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(content);
    return file.fileName();
}

// The program names (and for ssh the remote command) of what the wrappers started.
inline QStringList programsStarted(const SshServer& server) {
    QStringList programs;
    const QList<QStringList> calls = server.invocations();
    for (const QStringList& call : calls) {
        const qsizetype separator = call.indexOf(QStringLiteral("--"));
        if (call.first() == QLatin1String("ssh") && separator > 0)
            programs << QStringLiteral("ssh ") +
                            call.mid(separator + 1).join(QLatin1Char(' ')).section('\n', 0, 0);
        else
            programs << call.first();
    }
    return programs;
}

} // namespace TestServers
