#include "UpdateFeedClient.h"

#include "UpdateCheckError.h"

#include <QCoroNetworkReply>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <memory>
#include <optional>

namespace {

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

UpdateCheckError::Reason reasonFor(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::SslHandshakeFailedError:
        return UpdateCheckError::Reason::SecureConnectionFailed;
    case QNetworkReply::TimeoutError:
        return UpdateCheckError::Reason::TimedOut;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::UnknownProxyError:
        return UpdateCheckError::Reason::Unreachable;
    case QNetworkReply::InsecureRedirectError:
        return UpdateCheckError::Reason::InsecureAddress;
    default:
        return UpdateCheckError::Reason::ServerError;
    }
}

} // namespace

UpdateFeedClient::UpdateFeedClient(UpdateConfiguration configuration, QObject* parent)
    : QObject(parent)
    , m_configuration(std::move(configuration)) {}

UpdateFeedClient::~UpdateFeedClient() = default;

bool UpdateFeedClient::isAllowedAddress(const QUrl& url) const {
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    const QHostAddress host(url.host());
    return m_configuration.allowLoopbackHttp && url.scheme() == QLatin1String("http") && !host.isNull() &&
           host.isLoopback();
}

void UpdateFeedClient::cancel() {
    emit cancelRequested();
}

QCoro::Task<UpdateItem> UpdateFeedClient::fetch() {
    using Reason = UpdateCheckError::Reason;
    const QUrl url = m_configuration.feedUrl;
    if (!isAllowedAddress(url))
        throw UpdateCheckError(Reason::InsecureAddress);

    QNetworkRequest request(url);
    // Every hop is checked against the same rule as the first address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("Ferrywick/%1").arg(m_configuration.currentVersion));

    if (!m_network) {
        m_network = std::make_unique<QNetworkAccessManager>();
        // The feed must be fresh; a cached answer could hide a release for a day.
        m_network->setCache(nullptr);
    }
    std::unique_ptr<QNetworkReply, DeleteLater> reply(m_network->get(request));
    std::optional<Reason> failure;
    QByteArray body;
    // Owns every connection below, so none outlives this frame.
    QObject scope;

    // Aborting from the event loop, not from inside one of these handlers, keeps
    // the coroutine from resuming, and this frame from ending, under their feet.
    const auto fail = [&](Reason reason) {
        if (failure)
            return;
        failure = reason;
        QMetaObject::invokeMethod(reply.get(), &QNetworkReply::abort, Qt::QueuedConnection);
    };
    const qint64 maxBytes = m_configuration.maxFeedBytes;

    connect(reply.get(), &QNetworkReply::redirected, &scope, [&](const QUrl& target) {
        if (isAllowedAddress(target))
            emit reply->redirectAllowed();
        else
            fail(Reason::InsecureAddress);
    });
    connect(reply.get(), &QNetworkReply::metaDataChanged, &scope, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBytes)
            fail(Reason::TooLarge);
    });
    connect(reply.get(), &QNetworkReply::readyRead, &scope, [&] {
        body += reply->read(maxBytes + 1 - body.size());
        if (body.size() > maxBytes)
            fail(Reason::TooLarge);
    });
    connect(this, &UpdateFeedClient::cancelRequested, &scope, [&] { fail(Reason::Cancelled); });
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &scope, [&] { fail(Reason::TimedOut); });
    deadline.start(m_configuration.timeLimit);

    co_await qCoro(reply.get()).waitForFinished();
    deadline.stop();

    if (!failure && reply->error() == QNetworkReply::NoError) {
        body += reply->read(maxBytes + 1 - body.size());
        if (body.size() > maxBytes)
            failure = Reason::TooLarge;
    }
    if (failure)
        throw UpdateCheckError(*failure);
    if (reply->error() != QNetworkReply::NoError)
        throw UpdateCheckError(reasonFor(reply->error()));
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        throw UpdateCheckError(Reason::ServerError);
    co_return UpdateItem::fromFeedJson(body);
}
