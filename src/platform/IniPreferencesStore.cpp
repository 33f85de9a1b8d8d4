/*
 * Keeps preferences in an INI file through QSettings; a getter gives nullopt when the value is
 * missing or has another form. Lists travel as JSON bytes through data() and setData(), so they
 * share the byte array's type check. Each setter ends in sync(), so a change does not wait for the
 * event loop to be written.
 */
#include "IniPreferencesStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

IniPreferencesStore::IniPreferencesStore(const QString& filePath)
    : m_settings(filePath, QSettings::IniFormat)
{
}

QString IniPreferencesStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Ferrywick/Ferrywick.conf");
}

std::optional<QByteArray> IniPreferencesStore::data(const QString& key) const
{
    const QVariant value = m_settings.value(key);
    // QSettings marks byte arrays in the INI text, so they come back with their type. Plain text
    // or a missing key fails here.
    if (value.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return value.toByteArray();
}

void IniPreferencesStore::setData(const QString& key, const QByteArray& value)
{
    m_settings.setValue(key, value);
    m_settings.sync();
}

std::optional<bool> IniPreferencesStore::boolean(const QString& key) const
{
    // The INI format gives every scalar back as text.
    const QString text = m_settings.value(key).toString();
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    // A missing key and any other spelling, such as 1 or True, both count as not set.
    return std::nullopt;
}

void IniPreferencesStore::setBoolean(const QString& key, bool value)
{
    m_settings.setValue(key, value ? QStringLiteral("true") : QStringLiteral("false"));
    m_settings.sync();
}

std::optional<QStringList> IniPreferencesStore::stringList(const QString& key) const
{
    // Lists are kept as a JSON array: QSettings' own list form reads a one-element list back as text.
    const auto stored = data(key);
    if (!stored)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(*stored);
    if (!document.isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue& value : document.array()) {
        // One entry of another type rejects the whole list: ["a", 1] gives nullopt, while [] gives
        // an empty list.
        if (!value.isString())
            return std::nullopt;
        list.append(value.toString());
    }
    return list;
}

void IniPreferencesStore::setStringList(const QString& key, const QStringList& value)
{
    setData(key, QJsonDocument(QJsonArray::fromStringList(value)).toJson(QJsonDocument::Compact));
}
