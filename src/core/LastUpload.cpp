#include "LastUpload.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

namespace {

// Seconds between 1970-01-01 and 2001-01-01, the epoch of stored dates.
constexpr double referenceEpochOffset = 978307200.0;

QString uuidText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

std::optional<QList<LastUpload>> LastUpload::listFromJson(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<LastUpload> uploads;
    for (const QJsonValue& element : document.array()) {
        if (!element.isObject())
            return std::nullopt;
        const QJsonObject object = element.toObject();
        const QJsonValue id = object.value(QLatin1String("id"));
        const QJsonValue localName = object.value(QLatin1String("localName"));
        const QJsonValue remotePath = object.value(QLatin1String("remotePath"));
        const QJsonValue host = object.value(QLatin1String("host"));
        const QJsonValue date = object.value(QLatin1String("date"));
        if (!id.isString() || !localName.isString() || !remotePath.isString() || !host.isString() ||
            !date.isDouble())
            return std::nullopt;
        const QUuid uuid = QUuid::fromString(id.toString());
        if (uuid.isNull() || id.toString().size() != 36)
            return std::nullopt;
        const double seconds = date.toDouble() + referenceEpochOffset;
        uploads.append(
            LastUpload{uuid, localName.toString(), remotePath.toString(), host.toString(),
                       QDateTime::fromMSecsSinceEpoch(qRound64(seconds * 1000.0), QTimeZone::utc())});
    }
    return uploads;
}

QByteArray LastUpload::listToJson(const QList<LastUpload>& uploads) {
    QJsonArray array;
    for (const LastUpload& upload : uploads) {
        array.append(QJsonObject{
            {QStringLiteral("id"), uuidText(upload.id)},
            {QStringLiteral("localName"), upload.localName},
            {QStringLiteral("remotePath"), upload.remotePath},
            {QStringLiteral("host"), upload.host},
            {QStringLiteral("date"), double(upload.date.toMSecsSinceEpoch()) / 1000.0 - referenceEpochOffset},
        });
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}
