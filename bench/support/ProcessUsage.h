#pragma once

#include <QtGlobal>

#include <optional>

// What one running process has used so far, read from /proc.
class ProcessUsage {
public:
    struct Snapshot {
        // utime + stime, in milliseconds; the kernel counts them in clock ticks (usually 10 ms).
        double cpuMs = 0;
        // The run time of all live threads from the scheduler, in milliseconds: exact to the
        // nanosecond, where utime + stime are sampled at each tick.
        std::optional<double> scheduledMs;
        // VmRSS, in MB (10^6 bytes).
        double residentMB = 0;

        bool operator==(const Snapshot&) const = default;
    };

    // Empty when the process is gone.
    static std::optional<Snapshot> read(qint64 pid);
};
