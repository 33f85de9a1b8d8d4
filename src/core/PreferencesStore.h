#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// The per-user preferences store: a data value, a Boolean or a list of strings
// under a key. Implementations live in the platform library; this interface sits
// here so records of this library can load and save themselves.
class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;

    virtual std::optional<QByteArray> data(const QString& key) const = 0;
    virtual void setData(const QString& key, const QByteArray& value) = 0;

    // An absent or unreadable value gives std::nullopt.
    virtual std::optional<bool> boolean(const QString& key) const = 0;
    virtual void setBoolean(const QString& key, bool value) = 0;

    virtual std::optional<QStringList> stringList(const QString& key) const = 0;
    virtual void setStringList(const QString& key, const QStringList& value) = 0;
};
