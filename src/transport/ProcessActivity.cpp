#include "ProcessActivity.h"

#include <QByteArray>
#include <QFile>
#include <QList>

namespace {

std::optional<QByteArray> readProcFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

quint64 counter(const QByteArray& io, const QByteArray& name) {
    for (const QByteArray& line : io.split('\n')) {
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().toULongLong();
    }
    return 0;
}

} // namespace

std::optional<quint64> ProcessActivity::bytesMoved(qint64 pid) {
    const auto io = readProcFile(QStringLiteral("/proc/%1/io").arg(pid));
    if (!io)
        return std::nullopt;
    quint64 total = counter(*io, "rchar:") + counter(*io, "wchar:");
    // ssh runs as a child of sftp and scp; over a shared connection it only hands its pipes
    // to the master, but before that it does the talking itself.
    const auto children = readProcFile(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (children) {
        for (const QByteArray& child : children->split(' ')) {
            bool ok = false;
            const qint64 childPid = child.trimmed().toLongLong(&ok);
            if (ok && childPid > 0)
                total += bytesMoved(childPid).value_or(0);
        }
    }
    return total;
}
