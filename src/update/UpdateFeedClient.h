#pragma once

#include "UpdateConfiguration.h"
#include "UpdateItem.h"

#include <QCoroTask>
#include <QObject>
#include <memory>

class FeedDownload;

// Fetches and reads the update feed: one request at a time, https only (loopback
// http when the configuration allows it), bounded in time and size.
class UpdateFeedClient : public QObject {
    Q_OBJECT

public:
    explicit UpdateFeedClient(UpdateConfiguration configuration, QObject* parent = nullptr);
    ~UpdateFeedClient() override;

    // Throws UpdateCheckError.
    QCoro::Task<UpdateItem> fetch();

    // Ends a running fetch; it then throws UpdateCheckError (Cancelled).
    void cancel();

    bool isAllowedAddress(const QUrl& url) const;

private:
    UpdateConfiguration m_configuration;
    // Made at the first fetch, from a module loaded then: most runs of the program never check
    // for updates before the window is up, and the download brings in the network library.
    std::unique_ptr<FeedDownload> m_download;
};
