#pragma once

#include <QStringList>

// One Host entry found in a list of config lines: [start, end) and the lines themselves.
// The entry ends at its last setting: blank lines and comments between it and the next
// Host or Match line separate entries or introduce the next one, so they are not its own.
struct SSHHostBlock {
    qsizetype start = 0;
    qsizetype end = 0;
    QStringList lines;

    bool operator==(const SSHHostBlock&) const = default;
};
