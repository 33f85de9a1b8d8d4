/*
 * Converts the upload history between a list and compact JSON, leaving the fields of each entry to
 * Record in both directions.
 */
#include "LastUpload.h"

#include "Record.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

std::optional<QList<LastUpload>> LastUpload::listFromJson(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Empty input is a parse error and gives nullopt, while "[]" gives an empty list, so callers
    // can tell an unreadable history from one without uploads.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<LastUpload> uploads;
    for (const QJsonValue& element : document.array()) {
        LastUpload upload;
        if (!element.isObject() || !Record::fromJson(upload, element.toObject(), Record::MissingKeys::fail))
            return std::nullopt;
        uploads.append(upload);
    }
    return uploads;
}

QByteArray LastUpload::listToJson(const QList<LastUpload>& uploads) {
    QJsonArray array;
    for (const LastUpload& upload : uploads)
        array.append(Record::toJson(upload));
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QVariantMap LastUpload::toVariantMap() const {
    return Record::toVariantMap(*this);
}
