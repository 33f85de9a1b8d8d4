#pragma once

#include "PreferencesStore.h"

#include <QSettings>

// The preferences store on disk: an INI file, by default
// $XDG_CONFIG_HOME/Ferrywick/Ferrywick.conf. Values are written through at once.
class IniPreferencesStore final : public PreferencesStore {
public:
    explicit IniPreferencesStore(const QString& filePath = defaultFilePath());

    static QString defaultFilePath();

    std::optional<QByteArray> data(const QString& key) const override;
    void setData(const QString& key, const QByteArray& value) override;
    std::optional<bool> boolean(const QString& key) const override;
    void setBoolean(const QString& key, bool value) override;
    std::optional<QStringList> stringList(const QString& key) const override;
    void setStringList(const QString& key, const QStringList& value) override;

private:
    mutable QSettings m_settings;
};
