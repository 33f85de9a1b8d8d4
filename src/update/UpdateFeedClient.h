#pragma once

#include "UpdateConfiguration.h"
#include "UpdateItem.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QObject>

// Fetches and reads the update feed: one request at a time, https only (loopback
// http when the configuration allows it), bounded in time and size.
class UpdateFeedClient : public QObject {
    Q_OBJECT

public:
    explicit UpdateFeedClient(UpdateConfiguration configuration, QObject* parent = nullptr);

    // Throws UpdateCheckError.
    QCoro::Task<UpdateItem> fetch();

    // Ends a running fetch; it then throws UpdateCheckError (Cancelled).
    void cancel();

    bool isAllowedAddress(const QUrl& url) const;

signals:
    void cancelRequested();

private:
    UpdateConfiguration m_configuration;
    QNetworkAccessManager m_network;
};
