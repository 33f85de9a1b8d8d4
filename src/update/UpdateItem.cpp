/*
 * Turns the feed's bytes into an UpdateItem, checking the JSON object, version, notes and download
 * address in that order; the first failure throws Malformed, so no partly filled item gets out.
 */
#include "UpdateItem.h"

#include "UpdateCheckError.h"
#include "VersionNumber.h"

#include <QJsonDocument>
#include <QJsonObject>

UpdateItem UpdateItem::fromFeedJson(const QByteArray& json) {
    const auto malformed = [] {
        return UpdateCheckError(UpdateCheckError::Reason::Malformed);
    };

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw malformed();
    const QJsonObject object = document.object();

    const QJsonValue version = object.value(QLatin1String("version"));
    if (!version.isString() || !VersionNumber::parse(version.toString()))
        throw malformed();

    // Absent or null notes become an empty string through toString() below; a number or an array
    // is refused.
    const QJsonValue notes = object.value(QLatin1String("notes"));
    if (!notes.isUndefined() && !notes.isNull() && !notes.isString())
        throw malformed();

    const QJsonValue downloadUrl = object.value(QLatin1String("downloadUrl"));
    if (!downloadUrl.isString())
        throw malformed();
    // StrictMode makes an address with illegal characters invalid instead of repairing it, and
    // isSafeDownloadUrl() then refuses it.
    const QUrl url(downloadUrl.toString(), QUrl::StrictMode);
    if (!isSafeDownloadUrl(url))
        throw malformed();

    return UpdateItem{version.toString(), notes.toString(), url};
}

bool UpdateItem::isSafeDownloadUrl(const QUrl& url) {
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() &&
           url.userInfo().isEmpty();
}
