#pragma once

#include <QtGlobal>
#include <optional>

// How much a running child and its own children have read and written so far, from the
// kernel's I/O counters. A transfer that moves no byte in either direction for a while is
// stalled even though its connection still answers keep-alives.
class ProcessActivity {
public:
    ProcessActivity() = delete;

    // Bytes read plus bytes written by pid and its descendants; none when pid is gone.
    static std::optional<quint64> bytesMoved(qint64 pid);
};
