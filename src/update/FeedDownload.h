#pragma once

#include "UpdateCheckError.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

// The feed's download over the network. It lives in a module of its own (ferrywick-feed.so), so
// that the network library is loaded when a check runs and not at the program's start;
// UpdateFeedClient loads it and reads what it brings.
class FeedDownload {
public:
    struct Request {
        QUrl url;
        QString userAgent;
        qint64 maxBytes = 0;
        // The whole download, not just a quiet spell.
        std::chrono::milliseconds timeLimit{0};
        // Asked before every redirect is followed; a hop it refuses ends the download.
        std::function<bool(const QUrl&)> mayFollow;
    };

    struct Result {
        // Set when nothing usable came: no answer, not 200, or more than maxBytes.
        std::optional<UpdateCheckError::Reason> failure;
        QByteArray body;
    };

    virtual ~FeedDownload() = default;

    // One download at a time; it never throws.
    virtual QCoro::Task<Result> get(Request request) = 0;

    // Ends a running get(), which then fails with Cancelled.
    virtual void cancel() = 0;
};

// The module's one entry point, looked up by name.
extern "C" FeedDownload* ferrywickCreateFeedDownload();
using CreateFeedDownload = FeedDownload* (*)();
