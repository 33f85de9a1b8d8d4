#pragma once

#include "PreferencesStore.h"

#include <QHash>
#include <QVariant>

// An in-memory preferences store for unit tests.
class MemoryPreferencesStore final : public PreferencesStore {
public:
    std::optional<QByteArray> data(const QString& key) const override {
        const QVariant v = values.value(key);
        return v.typeId() == QMetaType::QByteArray ? std::optional(v.toByteArray()) : std::nullopt;
    }
    void setData(const QString& key, const QByteArray& value) override {
        values.insert(key, value);
        ++writes[key];
    }
    std::optional<bool> boolean(const QString& key) const override {
        const QVariant v = values.value(key);
        return v.typeId() == QMetaType::Bool ? std::optional(v.toBool()) : std::nullopt;
    }
    void setBoolean(const QString& key, bool value) override {
        values.insert(key, value);
        ++writes[key];
    }
    std::optional<QStringList> stringList(const QString& key) const override {
        const QVariant v = values.value(key);
        return v.typeId() == QMetaType::QStringList ? std::optional(v.toStringList()) : std::nullopt;
    }
    void setStringList(const QString& key, const QStringList& value) override {
        values.insert(key, value);
        ++writes[key];
    }

    QHash<QString, QVariant> values;
    // How often each key was written: every write of the real store rewrites its whole file.
    QHash<QString, int> writes;
};
