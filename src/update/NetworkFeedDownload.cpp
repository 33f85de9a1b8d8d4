// The feed's download with Qt Network: built as ferrywick-feed.so and loaded by UpdateFeedClient
// at the first check.
#include "FeedDownload.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <memory>

namespace {

using Reason = UpdateCheckError::Reason;

// The coroutine can resume from one of the reply's own signals; deleting the reply directly would
// destroy it while it is still emitting.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// Whatever is not listed, such as a 404's ContentNotFoundError, becomes ServerError. The error
// left by an abort from fail() never gets here, because get() already holds a reason by then.
Reason reasonFor(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::SslHandshakeFailedError:
        return Reason::SecureConnectionFailed;
    case QNetworkReply::TimeoutError:
        return Reason::TimedOut;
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
        return Reason::Unreachable;
    case QNetworkReply::InsecureRedirectError:
        return Reason::InsecureAddress;
    default:
        return Reason::ServerError;
    }
}

class NetworkFeedDownload final : public FeedDownload {
public:
    NetworkFeedDownload() {
        // The feed must be fresh; a cached answer could hide a release for a day.
        m_network.setCache(nullptr);
    }

    QCoro::Task<Result> get(Request request) override;

    // Without a running download this does nothing, as get() empties m_cancel once its wait is
    // over.
    void cancel() override {
        if (m_cancel)
            m_cancel();
    }

private:
    QNetworkAccessManager m_network;
    // Set while a download runs.
    std::function<void()> m_cancel;
};

// Starts the request and suspends until the reply finishes. Meanwhile the handlers only collect
// bytes and record a failure; the checks after the wait settle the result. A result with a failure
// always has an empty body.
QCoro::Task<FeedDownload::Result> NetworkFeedDownload::get(Request request) {
    QNetworkRequest networkRequest(request.url);
    // Every hop is checked by the caller's rule, as the first address was.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::UserVerifiedRedirectPolicy);
    // Going past this limit is an error of Qt's own, which reasonFor() turns into ServerError.
    networkRequest.setMaximumRedirectsAllowed(5);
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    networkRequest.setHeader(QNetworkRequest::UserAgentHeader, request.userAgent);

    std::unique_ptr<QNetworkReply, DeleteLater> reply(m_network.get(networkRequest));
    Result result;
    // Owns every connection below, so none outlives this frame.
    QObject scope;

    // Aborting from the event loop, not from inside one of these handlers, keeps
    // the coroutine from resuming, and this frame from ending, under their feet.
    const auto fail = [&](Reason reason) {
        // The first reason wins: if the deadline passes after TooLarge was recorded but before the
        // queued abort runs, the result stays TooLarge.
        if (result.failure)
            return;
        result.failure = reason;
        QMetaObject::invokeMethod(reply.get(), &QNetworkReply::abort, Qt::QueuedConnection);
    };
    const qint64 maxBytes = request.maxBytes;

    // Under this policy the reply follows a hop only after redirectAllowed. A request without a
    // mayFollow rule has every redirect refused.
    QObject::connect(reply.get(), &QNetworkReply::redirected, &scope, [&](const QUrl& target) {
        if (request.mayFollow && request.mayFollow(target))
            emit reply->redirectAllowed();
        else
            fail(Reason::InsecureAddress);
    });
    // Ends an oversized download early when the server announces its length. The header may be
    // missing or wrong, so the bytes are counted as well.
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &scope, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBytes)
            fail(Reason::TooLarge);
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &scope, [&] {
        // Reads at most one byte past the limit, enough to prove the excess without storing it.
        // With a limit of 100 and 90 bytes held, up to 11 are read, and a size of 101 fails.
        result.body += reply->read(maxBytes + 1 - result.body.size());
        if (result.body.size() > maxBytes)
            fail(Reason::TooLarge);
    });
    // Refers to locals of this frame, so it must be emptied before the coroutine ends.
    m_cancel = [&] {
        fail(Reason::Cancelled);
    };
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &scope, [&] { fail(Reason::TimedOut); });
    // Started once and not renewed by arriving data, so it bounds the whole transfer, redirects
    // included.
    deadline.start(request.timeLimit);

    co_await qCoro(reply.get()).waitForFinished();
    deadline.stop();
    m_cancel = nullptr;

    if (!result.failure && reply->error() == QNetworkReply::NoError) {
        // Takes what is still buffered when the reply finishes, under the same limit as above.
        result.body += reply->read(maxBytes + 1 - result.body.size());
        if (result.body.size() > maxBytes)
            result.failure = Reason::TooLarge;
    }
    if (!result.failure && reply->error() != QNetworkReply::NoError)
        result.failure = reasonFor(reply->error());
    // Other success codes such as 204 are refused too, and a missing status reads as 0.
    if (!result.failure && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        result.failure = Reason::ServerError;
    if (result.failure)
        result.body.clear();
    co_return result;
}

} // namespace

// The object comes from plain new, so whoever calls this has to delete it.
extern "C" Q_DECL_EXPORT FeedDownload* ferrywickCreateFeedDownload() {
    return new NetworkFeedDownload;
}
