#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <optional>

class PreferencesStore;

// The user's preferences: a plain value, copied into every long-running operation.
struct Settings {
    static inline const QString storageKey = QStringLiteral("Ferrywick.settings.v1");
    static inline const QString defaultRemoteDir = QStringLiteral("~/.ferrywick");
    static inline const QString defaultFilenamePattern = QStringLiteral("screenshot-{yyyyMMdd-HHmmss}.png");

    QString host;
    QString username;
    std::optional<int> port;
    QString remoteDir = defaultRemoteDir;
    QString screenshotFolder;
    QString filenamePattern = defaultFilenamePattern;
    bool monitorClipboard = true;
    bool monitorScreenshots = false;
    bool showNotifications = false;
    bool autoCopyPath = true;
    QMap<QString, QString> remoteDirsByHost;
    int cleanupDays = 0;
    bool launchAtLogin = false;

    bool operator==(const Settings&) const = default;

    static Settings defaults();
    // Never fails: a missing or undecodable record gives the defaults.
    static Settings load(PreferencesStore& store);
    void save(PreferencesStore& store) const;

    // A missing key or null takes the default; a value of the wrong JSON type
    // fails the whole decode.
    static std::optional<Settings> fromJson(const QByteArray& json);
    QByteArray toJson() const;

    QString remoteDirFor(const QString& host) const;
    QString generatedFilename(const QDateTime& date) const;
    std::optional<QString> normalizedUsername() const;
    QString hostTarget() const;
    QString displayTarget() const;
};
