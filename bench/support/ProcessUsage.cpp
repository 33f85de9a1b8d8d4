/*
 * Takes a snapshot of a process's CPU time and memory from its text files under /proc, and
 * compares the scheduler time of two such snapshots. A snapshot needs both stat and status; the
 * per-thread times and smaps_rollup are extras whose absence leaves their fields empty. The
 * kernel's units are converted on the way in, so callers see only milliseconds and MB.
 */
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

QMap<qint64, double> threadRunMs(qint64 pid) {
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    const QStringList threads = QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QMap<qint64, double> runMs;
    // The first field of schedstat is the time spent on a CPU in nanoseconds: "12000000 500000 40"
    // is stored as 12 ms.
    for (const QString& thread : threads) {
        // A thread may end between the listing and the read.
        if (const auto line = readAll(tasks + QLatin1Char('/') + thread + QStringLiteral("/schedstat")))
            runMs.insert(thread.toLongLong(), line->split(' ').value(0).toDouble() / 1e6);
    }
    return runMs;
}

// Takes the number before the unit, so "   2048 kB" gives 2048 * 1024 / 1e6 = 2.097152 MB. Text
// without a leading number gives an empty result, not 0.
std::optional<double> kilobytesToMB(const QByteArray& value) {
    bool ok = false;
    const double kilobytes = value.trimmed().split(' ').value(0).toDouble(&ok);
    return ok ? std::optional(kilobytes * 1024.0 / 1e6) : std::nullopt;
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
    // With 100 ticks per second, 250 ticks become 2500 ms.
    snapshot.cpuMs = ticks * 1000.0 / double(::sysconf(_SC_CLK_TCK));
    snapshot.threadRunMs = threadRunMs(pid);

    for (const QByteArray& line : status->split('\n')) {
        if (line.startsWith("VmRSS:"))
            snapshot.residentMB = kilobytesToMB(line.mid(6)).value_or(0);
    }
    // Reading this file can be refused even where stat and status are readable, so a failure
    // leaves the two values empty and keeps the rest of the snapshot.
    if (const auto rollup = readAll(QStringLiteral("/proc/%1/smaps_rollup").arg(pid))) {
        double privateMB = 0;
        for (const QByteArray& line : rollup->split('\n')) {
            const int colon = line.indexOf(':');
            const QByteArray key = line.left(colon);
            const auto value = kilobytesToMB(line.mid(colon + 1));
            if (key == "Pss")
                snapshot.proportionalMB = value;
            else if ((key == "Private_Clean" || key == "Private_Dirty") && value)
                privateMB += *value;
        }
        // The private sum starts at 0, so it is stored only when Pss was found too; otherwise an
        // unusable file would look like a process without private pages.
        if (snapshot.proportionalMB)
            snapshot.privateMB = privateMB;
    }
    return snapshot;
}

std::optional<double> ProcessUsage::scheduledMsBetween(const Snapshot& first, const Snapshot& last) {
    if (first.threadRunMs.isEmpty() || last.threadRunMs.isEmpty())
        return std::nullopt;
    double total = 0;
    // A thread missing from the first snapshot counts from 0. With {10: 5, 11: 8} and then {10: 9,
    // 12: 3}, the total is 4 + 3 = 7 ms, and thread 11 adds nothing.
    for (auto thread = last.threadRunMs.cbegin(); thread != last.threadRunMs.cend(); ++thread)
        total += thread.value() - first.threadRunMs.value(thread.key(), 0);
    return total;
}
