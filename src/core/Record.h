#pragma once

#include <QJsonObject>
#include <QMetaObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// The stored JSON and the views' map of a Q_GADGET record, derived from its properties:
// each property is one field, its name the JSON key and the map key.
//
// Field types and their JSON: QString a string, bool true/false, int a whole number,
// QVariant a nullable whole number (left out when null), QVariantMap an object of
// strings, QUuid an upper-case UUID string, QDateTime seconds since 2001-01-01 UTC.
// Enumerations are offered to the views by their names.
namespace Record {

enum class MissingKeys {
    keepValue, // a missing key or null keeps the field as it was
    fail,      // every key must be present and not null
};

QJsonObject toJson(const QMetaObject& meta, const void* record);
// False when a present value has the wrong JSON type (or a required key is missing);
// the record may then be partly filled.
bool fromJson(const QMetaObject& meta, void* record, const QJsonObject& object, MissingKeys missing);
QVariantMap toVariantMap(const QMetaObject& meta, const void* record);
// Sets one field by name from a view's value; false for a name the record does not have.
bool setField(const QMetaObject& meta, void* record, const QString& name, const QVariant& value);

template <typename T> QJsonObject toJson(const T& record) {
    return toJson(T::staticMetaObject, &record);
}
template <typename T> bool fromJson(T& record, const QJsonObject& object, MissingKeys missing) {
    return fromJson(T::staticMetaObject, &record, object, missing);
}
template <typename T> QVariantMap toVariantMap(const T& record) {
    return toVariantMap(T::staticMetaObject, &record);
}
template <typename T> bool setField(T& record, const QString& name, const QVariant& value) {
    return setField(T::staticMetaObject, &record, name, value);
}

} // namespace Record
