#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <unistd.h>

// The programs this process started that have not been reaped yet (zombies included), by
// name. Qt reaps a child and emits QProcess::finished in one go.
inline QStringList childProcesses(const QStringList& names) {
    QStringList found;
    const QString self = QString::number(::getpid());
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : entries) {
        QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid ...": comm may hold spaces and parentheses.
        const QString line = QString::fromLocal8Bit(stat.readAll());
        const qsizetype open = line.indexOf(QLatin1Char('('));
        const qsizetype close = line.lastIndexOf(QLatin1Char(')'));
        if (open < 0 || close < open)
            continue;
        const QString name = line.mid(open + 1, close - open - 1);
        const QStringList rest = line.mid(close + 2).split(QLatin1Char(' '));
        if (rest.size() > 1 && rest.at(1) == self && names.contains(name))
            found.append(name);
    }
    return found;
}

// True once no child of these names is left and whatever their ends queued has run (our
// process awaiter resumes through a queued call, which may start the next program). Polled
// with QTRY_VERIFY, it waits out a whole chain of programs, so a negative check can wait on
// the work itself instead of sleeping.
inline bool childProcessesSettled(const QStringList& names) {
    QCoreApplication::sendPostedEvents();
    return childProcesses(names).isEmpty();
}
