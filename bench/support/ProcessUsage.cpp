#include "ProcessUsage.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace {

std::optional<QByteArray> readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// Absent when the kernel keeps no scheduler statistics.
std::optional<double> scheduledMs(qint64 pid) {
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    const QStringList threads = QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    double total = 0;
    for (const QString& thread : threads) {
        const auto line = readAll(tasks + QLatin1Char('/') + thread + QStringLiteral("/schedstat"));
        if (!line)
            return std::nullopt;
        total += line->split(' ').value(0).toDouble() / 1e6;
    }
    return total;
}

} // namespace

std::optional<ProcessUsage::Snapshot> ProcessUsage::read(qint64 pid) {
    const auto stat = readAll(QStringLiteral("/proc/%1/stat").arg(pid));
    const auto status = readAll(QStringLiteral("/proc/%1/status").arg(pid));
    if (!stat || !status)
        return std::nullopt;

    Snapshot snapshot;
    // The command name in parentheses may hold spaces; the fields after it do not.
    const QList<QByteArray> fields = stat->mid(stat->lastIndexOf(')') + 2).split(' ');
    // After the name, state is field 3 of stat(5), so utime (14) and stime (15) sit at 11 and 12.
    const double ticks = fields.value(11).toDouble() + fields.value(12).toDouble();
    snapshot.cpuMs = ticks * 1000.0 / double(::sysconf(_SC_CLK_TCK));
    snapshot.scheduledMs = scheduledMs(pid);

    for (const QByteArray& line : status->split('\n')) {
        if (line.startsWith("VmRSS:"))
            snapshot.residentMB = line.mid(6).trimmed().split(' ').value(0).toDouble() * 1024.0 / 1e6;
    }
    return snapshot;
}
