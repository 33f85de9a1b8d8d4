#pragma once

#include <QString>
#include <QUrl>
#include <chrono>

// Where and how often the update controller looks for new releases.
struct UpdateConfiguration {
    QUrl feedUrl;
    QString currentVersion;
    std::chrono::milliseconds firstCheckDelay{0};
    std::chrono::milliseconds checkInterval{0};
    // The whole fetch, not just a quiet spell: a server trickling bytes is cut off too.
    std::chrono::milliseconds timeLimit{0};
    qint64 maxFeedBytes = 0;
    // Plain http to a loopback address, for a feed served by tests; never on by default.
    bool allowLoopbackHttp = false;

    bool operator==(const UpdateConfiguration&) const = default;

    // The build's feed address and version: first check three minutes after
    // start, then daily, 30 s and 1 MiB per fetch.
    static UpdateConfiguration standard();
};
