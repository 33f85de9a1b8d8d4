#pragma once

enum class CleanupOutcome {
    applied,
    // The script was written but the host has no crontab command, so nothing runs it.
    cronMissing,
};
