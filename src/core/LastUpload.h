#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUuid>
#include <QVariantMap>
#include <optional>

// One finished upload; also an element of the stored history.
struct LastUpload {
    Q_GADGET
    Q_PROPERTY(QUuid id MEMBER id)
    Q_PROPERTY(QString localName MEMBER localName)
    Q_PROPERTY(QString remotePath MEMBER remotePath)
    Q_PROPERTY(QString host MEMBER host)
    Q_PROPERTY(QDateTime date MEMBER date)

public:
    QUuid id;
    QString localName;
    QString remotePath;
    QString host;
    QDateTime date;

    bool operator==(const LastUpload&) const = default;

    // The stored history: a JSON array of objects with every field (id as an upper-case
    // UUID, date in seconds since 2001-01-01 UTC). One bad element makes the whole array
    // unreadable.
    static std::optional<QList<LastUpload>> listFromJson(const QByteArray& json);
    static QByteArray listToJson(const QList<LastUpload>& uploads);
    // The fields by name, for the views (id as its stored text).
    QVariantMap toVariantMap() const;
};
