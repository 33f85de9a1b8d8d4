/*
 * Turns a gadget record into JSON or a variant map and back by walking the properties its
 * meta-object lists, so the property declarations are the only schema. The functions take an
 * untyped pointer plus the matching QMetaObject, which the templates in the header pair up.
 * Writing goes through jsonOf and reading through fieldOf; the two must stay inverse for each
 * field type, or a stored record no longer loads.
 */
#include "Record.h"

#include <QDateTime>
#include <QJsonValue>
#include <QMetaProperty>
#include <QTimeZone>
#include <QUuid>

#include <climits>
#include <optional>

namespace Record {

namespace {

// Seconds between 1970-01-01 and 2001-01-01, the epoch of stored dates.
constexpr double referenceEpochOffset = 978307200.0;

// A JSON number is an integer field only when it holds a whole number in range.
std::optional<int> wholeNumber(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The trip through qint64 exposes a fraction, so 7.0 passes and 7.5 does not. The bounds keep
    // the cast below in range: 3000000000 is refused.
    if (number != double(qint64(number)) || number < INT_MIN || number > INT_MAX)
        return std::nullopt;
    return int(number);
}

QString uuidText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// The JSON value of one field; undefined leaves the key out.
QJsonValue jsonOf(const QVariant& value) {
    switch (value.metaType().id()) {
    // A QVariant property reads as the value it holds: a set port arrives as Int and takes the
    // default branch, an unset one has no known type and is left out.
    case QMetaType::QVariant:
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return QJsonValue(QJsonValue::Undefined);
    case QMetaType::QUuid:
        return uuidText(value.toUuid());
    case QMetaType::QDateTime:
        // Milliseconds become fractional seconds: 978307201500 gives 978307201.5, less the offset
        // 1.5.
        return double(value.toDateTime().toMSecsSinceEpoch()) / 1000.0 - referenceEpochOffset;
    default:
        return QJsonValue::fromVariant(value);
    }
}

// The field's value for a JSON value, or an invalid QVariant when the type is wrong.
QVariant fieldOf(int type, const QJsonValue& value) {
    switch (type) {
    case QMetaType::QString:
        return value.isString() ? QVariant(value.toString()) : QVariant();
    case QMetaType::Bool:
        return value.isBool() ? QVariant(value.toBool()) : QVariant();
    case QMetaType::Int:
    case QMetaType::QVariant: {
        // A QVariant field accepts only a whole number here; null never arrives, as fromJson skips
        // it first.
        const auto number = wholeNumber(value);
        return number ? QVariant(*number) : QVariant();
    }
    case QMetaType::QVariantMap: {
        if (!value.isObject())
            return {};
        QVariantMap map;
        const QJsonObject entries = value.toObject();
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            // One entry that is not a string refuses the whole map, while an empty object is a
            // valid empty map.
            if (!it.value().isString())
                return {};
            map.insert(it.key(), it.value().toString());
        }
        return map;
    }
    case QMetaType::QUuid: {
        const QUuid id = QUuid::fromString(value.toString());
        // fromString also takes the braced form, so the length admits only the 36 characters
        // uuidText writes; text that does not parse gives a null id.
        if (!value.isString() || value.toString().size() != 36 || id.isNull())
            return {};
        return id;
    }
    case QMetaType::QDateTime: {
        if (!value.isDouble())
            return {};
        const double seconds = value.toDouble() + referenceEpochOffset;
        // Rounding, not truncating, restores the millisecond that a binary fraction may miss
        // slightly.
        return QDateTime::fromMSecsSinceEpoch(qRound64(seconds * 1000.0), QTimeZone::utc());
    }
    default:
        return {};
    }
}

} // namespace

QJsonObject toJson(const QMetaObject& meta, const void* record) {
    QJsonObject object;
    // Starts at the class's own first property, leaving inherited ones out.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        const QJsonValue value = jsonOf(property.readOnGadget(record));
        if (!value.isUndefined())
            object.insert(QLatin1String(property.name()), value);
    }
    return object;
}

bool fromJson(const QMetaObject& meta, void* record, const QJsonObject& object, MissingKeys missing) {
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        // The loop follows the properties, not the keys, so unknown keys in the object are
        // ignored.
        const QJsonValue value = object.value(QLatin1String(property.name()));
        if (value.isUndefined() || value.isNull()) {
            if (missing == MissingKeys::fail)
                return false;
            continue;
        }
        const QVariant field = fieldOf(property.metaType().id(), value);
        // Fields written before a failure stay written, so decode into a temporary, as
        // Settings::fromJson does.
        if (!field.isValid() || !property.writeOnGadget(record, field))
            return false;
    }
    return true;
}

QVariantMap toVariantMap(const QMetaObject& meta, const void* record) {
    QVariantMap map;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        QVariant value = property.readOnGadget(record);
        if (property.isEnumType())
            value = QString::fromLatin1(property.enumerator().valueToKey(value.toInt()));
        else if (value.metaType().id() == QMetaType::QUuid)
            value = uuidText(value.toUuid());
        // Unlike toJson, a null value is inserted too, so a view finds every field's key.
        map.insert(QString::fromLatin1(property.name()), value);
    }
    return map;
}

bool setField(const QMetaObject& meta, void* record, const QString& name, const QVariant& value) {
    const int index = meta.indexOfProperty(name.toLatin1().constData());
    // The lookup also searches base classes and gives -1 for an unknown name; this one comparison
    // refuses both.
    if (index < meta.propertyOffset())
        return false;
    return meta.property(index).writeOnGadget(record, value);
}

} // namespace Record
