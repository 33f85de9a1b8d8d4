#pragma once

#include <QStringList>

// One Host entry found in a list of config lines: [start, end) and the lines themselves.
struct SSHHostBlock {
    qsizetype start = 0;
    qsizetype end = 0;
    QStringList lines;

    bool operator==(const SSHHostBlock&) const = default;
};
