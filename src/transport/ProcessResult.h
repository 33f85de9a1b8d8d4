#pragma once

#include <QString>

// Outcome of one child process that ended, or was stopped at its time limit.
struct ProcessResult {
    static constexpr int timedOutStatus = 124;

    int status = 0;
    // Empty when the bytes were not valid UTF-8. (`stdout`/`stderr` are C macros.)
    QString standardOutput;
    QString standardError;

    bool operator==(const ProcessResult&) const = default;
};
