/*
 * Fetches the update feed through a download object made by a module that is opened at run time.
 * fetch() first checks the configured address, then fills a request whose mayFollow callback
 * applies the same address rule to later targets, creates the download object if there is none yet
 * and awaits its result. A good body goes to UpdateItem for parsing. Failures of the address, the
 * module, the download or the parser leave as UpdateCheckError. The download object stays in
 * m_download between fetches, and cancel() acts on it.
 */
#include "UpdateFeedClient.h"

#include "FeedDownload.h"
#include "UpdateCheckError.h"

#include <QFile>
#include <QFileInfo>

#include <arpa/inet.h>
#include <cstring>
#include <dlfcn.h>
#include <netinet/in.h>

namespace {

constexpr const char* moduleName = "ferrywick-feed.so";

// 127.0.0.0/8 and ::1, also written as an IPv4 address in IPv6.
bool isLoopbackAddress(const QString& host) {
    // inet_pton reads literal addresses only, so a name such as "localhost" does not count as
    // loopback.
    const QByteArray text = host.toLatin1();
    in_addr v4{};
    if (::inet_pton(AF_INET, text.constData(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (::inet_pton(AF_INET6, text.constData(), &v6) != 1)
        return false;
    if (IN6_IS_ADDR_LOOPBACK(&v6))
        return true;
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

// The module's entry point, or null with a warning when it cannot be loaded.
CreateFeedDownload openModule(const QByteArray& file) {
    // RTLD_NOW resolves functions here, so a missing one fails the load instead of a later call.
    void* module = ::dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        qWarning("Ferrywick cannot load %s: %s", file.constData(), ::dlerror());
        return nullptr;
    }
    return reinterpret_cast<CreateFeedDownload>(::dlsym(module, "ferrywickCreateFeedDownload"));
}

// Beside the program's code that loads it (the window module, installed or built), or else on
// the library path of the program that holds this code.
CreateFeedDownload loadModule() {
    Dl_info self{};
    if (::dladdr(reinterpret_cast<const void*>(&loadModule), &self) != 0 && self.dli_fname) {
        const QString beside = QFileInfo(QFile::decodeName(self.dli_fname)).absolutePath() +
                               QLatin1Char('/') + QLatin1String(moduleName);
        // A file found here settles the matter: if it fails to load, the library path is not
        // tried.
        if (QFileInfo::exists(beside))
            return openModule(QFile::encodeName(beside));
    }
    return openModule(moduleName);
}

// Loaded once and never unloaded: its code runs in every later check.
CreateFeedDownload createFeedDownload() {
    // A failed load is remembered too, so later fetches keep ending as Unreachable until the
    // program restarts.
    static const CreateFeedDownload create = loadModule();
    return create;
}

} // namespace

UpdateFeedClient::UpdateFeedClient(UpdateConfiguration configuration, QObject* parent)
    : QObject(parent)
    , m_configuration(std::move(configuration)) {}

// Defined here because the header only forward-declares FeedDownload, and unique_ptr needs the
// full type to delete it.
UpdateFeedClient::~UpdateFeedClient() = default;

bool UpdateFeedClient::isAllowedAddress(const QUrl& url) const {
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return m_configuration.allowLoopbackHttp && url.scheme() == QLatin1String("http") &&
           isLoopbackAddress(url.host());
}

void UpdateFeedClient::cancel() {
    if (m_download)
        m_download->cancel();
}

QCoro::Task<UpdateItem> UpdateFeedClient::fetch() {
    using Reason = UpdateCheckError::Reason;
    FeedDownload::Request request;
    request.url = m_configuration.feedUrl;
    if (!isAllowedAddress(request.url))
        throw UpdateCheckError(Reason::InsecureAddress);
    request.userAgent = QStringLiteral("Ferrywick/%1").arg(m_configuration.currentVersion);
    request.maxBytes = m_configuration.maxFeedBytes;
    request.timeLimit = m_configuration.timeLimit;
    request.mayFollow = [this](const QUrl& target) {
        return isAllowedAddress(target);
    };

    if (!m_download) {
        const CreateFeedDownload create = createFeedDownload();
        if (!create)
            throw UpdateCheckError(Reason::Unreachable);
        m_download.reset(create());
    }
    const FeedDownload::Result result = co_await m_download->get(std::move(request));
    if (result.failure)
        throw UpdateCheckError(*result.failure);
    co_return UpdateItem::fromFeedJson(result.body);
}
