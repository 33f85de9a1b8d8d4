#pragma once

#include <QMap>
#include <QtGlobal>

#include <optional>

// What one running process has used so far, read from /proc.
class ProcessUsage {
public:
    struct Snapshot {
        // utime + stime, in milliseconds; the kernel counts them in clock ticks (usually 10 ms).
        double cpuMs = 0;
        // The run time of each live thread from the scheduler, in milliseconds: exact to the
        // nanosecond, where utime + stime are sampled at each tick. Empty when the kernel
        // keeps no scheduler statistics.
        QMap<qint64, double> threadRunMs;
        // VmRSS, in MB (10^6 bytes).
        double residentMB = 0;
        // From smaps_rollup, in MB: the process's share of the pages it maps (Pss) and the
        // pages no other process maps (Private_Clean + Private_Dirty). Empty where unreadable.
        std::optional<double> proportionalMB;
        std::optional<double> privateMB;

        bool operator==(const Snapshot&) const = default;
    };

    // Empty when the process is gone.
    static std::optional<Snapshot> read(qint64 pid);
    // The scheduler's run time between two snapshots, over the threads alive at the second;
    // time a thread spent before it ended in between is not counted.
    static std::optional<double> scheduledMsBetween(const Snapshot& first, const Snapshot& last);
};
