#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

// One finished upload; also an element of the stored history.
struct LastUpload {
    QUuid id;
    QString localName;
    QString remotePath;
    QString host;
    QDateTime date;

    bool operator==(const LastUpload&) const = default;

    // The stored history: a JSON array of objects with the keys id (upper-case UUID),
    // localName, remotePath, host and date (seconds since 2001-01-01 UTC). One bad
    // element makes the whole array unreadable.
    static std::optional<QList<LastUpload>> listFromJson(const QByteArray& json);
    static QByteArray listToJson(const QList<LastUpload>& uploads);
};
