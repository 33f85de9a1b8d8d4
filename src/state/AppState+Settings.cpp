/*
 * Stores, announces and saves the settings, and applies those that reach beyond the app: remote
 * cleanup and launch at login. Changes here pass through setSettings, which also renews the
 * watchers while paste mode is on; the suppressing variant leaves them alone.
 */
#include "AppState.h"

#include "LocalFolders.h"
#include "LoginItemService.h"
#include "SSHUploader.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

// The signal goes out only for a real difference, but saving happens on each call.
void AppState::setSettings(const Settings& settings) {
    const bool changed = !(m_settings == settings);
    m_settings = settings;
    if (changed)
        emit settingsChanged();
    m_settings.save(m_preferences);
    // Settings fields are written on every keystroke; a running clipboard watcher is kept
    // so that an image copied between two keystrokes is still picked up.
    // While a host switch is being tested the watchers stay off until the test has passed.
    if (m_isOn && !m_isConnecting && !m_suppressSettingsRestart)
        startWatchers(ClipboardWatch::keepRunning);
}

// The flag is a member, so it also covers setSettings calls made by listeners while the signal is
// being sent.
void AppState::setSettingsSuppressingRestart(const Settings& settings) {
    m_suppressSettingsRestart = true;
    setSettings(settings);
    m_suppressSettingsRestart = false;
}

void AppState::setSettingsField(const QString& field, const QVariant& value) {
    Settings s = m_settings;
    if (!s.setField(field, value)) {
        qWarning("Unknown settings field %s", qPrintable(field));
        return;
    }
    setSettings(s);
}

// Falls back step by step: if /a/b/c is missing but /a/b exists, /a/b is opened; with no usable
// parent, the home folder.
QUrl AppState::folderToBrowse(const QString& folder) const {
    const QString path = LocalFolders::resolved(folder);
    if (!path.isEmpty() && QFileInfo(path).isDir())
        return QUrl::fromLocalFile(path);
    const QString parent = path.isEmpty() ? QString() : LocalFolders::nearestExistingParent(path);
    return QUrl::fromLocalFile(parent.isEmpty() ? QDir::homePath() : parent);
}

void AppState::applyCleanupPolicy() {
    if (m_settings.host.trimmed().isEmpty())
        return;
    setStatus(QStringLiteral("Updating remote cleanup..."), StatusKind::working);
    updateCleanupPolicy();
}

QCoro::Task<> AppState::updateCleanupPolicy() {
    const Settings copy = m_settings;
    QPointer<AppState> self(this);
    const std::shared_ptr<SSHUploader> uploader = m_uploader;
    const Outcome result = co_await uploader->updateCleanupPolicy(copy);
    if (self)
        setStatus(result.message, result.ok ? StatusKind::success : StatusKind::error);
}

// The wish is stored first and corrected only on failure. Example: if enabling fails and
// isEnabled() returns false, the setting goes back from true to false.
void AppState::setLaunchAtLogin(bool enabled) {
    Settings wish = m_settings;
    wish.launchAtLogin = enabled;
    setSettingsSuppressingRestart(wish);

    const std::optional<QString> failure = m_loginItems.setEnabled(enabled);
    if (!failure) {
        setLaunchAtLoginErrorValue(std::nullopt);
        return;
    }
    setLaunchAtLoginErrorValue(*failure);
    setStatus(QStringLiteral("Couldn\u2019t %1 launch at login: %2")
                  .arg(enabled ? QStringLiteral("enable") : QStringLiteral("disable"), *failure),
              StatusKind::error);
    const bool registered = m_loginItems.isEnabled();
    if (m_settings.launchAtLogin != registered) {
        Settings real = m_settings;
        real.launchAtLogin = registered;
        setSettingsSuppressingRestart(real);
    }
}
