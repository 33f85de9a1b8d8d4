#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <optional>

class PreferencesStore;

// The user's preferences: a plain value, copied into every long-running operation.
// Its properties are the schema: the stored JSON, the views' map and setting a field
// by name all follow them.
struct Settings {
    Q_GADGET
    Q_PROPERTY(QString host MEMBER host)
    Q_PROPERTY(QString username MEMBER username)
    // Null when there is none; a view's text is read as a decimal number.
    Q_PROPERTY(QVariant port READ portValue WRITE setPortValue)
    Q_PROPERTY(QString remoteDir MEMBER remoteDir)
    Q_PROPERTY(QString screenshotFolder MEMBER screenshotFolder)
    Q_PROPERTY(QString filenamePattern MEMBER filenamePattern)
    Q_PROPERTY(bool monitorClipboard MEMBER monitorClipboard)
    Q_PROPERTY(bool monitorScreenshots MEMBER monitorScreenshots)
    Q_PROPERTY(bool showNotifications MEMBER showNotifications)
    Q_PROPERTY(bool autoCopyPath MEMBER autoCopyPath)
    Q_PROPERTY(QVariantMap remoteDirsByHost READ remoteDirsByHostValue WRITE setRemoteDirsByHostValue)
    Q_PROPERTY(int cleanupDays MEMBER cleanupDays)
    Q_PROPERTY(bool launchAtLogin MEMBER launchAtLogin)

public:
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
    // The fields by name, for the views.
    QVariantMap toVariantMap() const;
    // Sets one field by its name; false for a name the record does not have.
    bool setField(const QString& name, const QVariant& value);

    QString remoteDirFor(const QString& host) const;
    QString generatedFilename(const QDateTime& date) const;
    std::optional<QString> normalizedUsername() const;
    QString hostTarget() const;
    QString displayTarget() const;

private:
    QVariant portValue() const;
    void setPortValue(const QVariant& value);
    QVariantMap remoteDirsByHostValue() const;
    void setRemoteDirsByHostValue(const QVariantMap& value);
};
