/*
 * Turns upload signals from the application state into desktop notifications. Failures are
 * announced only while the window is hidden and share one key; a finished upload is announced once
 * per id, if the settings allow it.
 */
#include "UploadNotifications.h"

#include "AppState.h"
#include "DesktopNotifier.h"

UploadNotifications::UploadNotifications(AppState& state, DesktopNotifier& notifier,
                                         std::function<bool()> windowVisible, QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_notifier(notifier)
    , m_windowVisible(std::move(windowVisible)) {
    // An upload already present at construction counts as announced.
    if (const auto& upload = m_state.lastUpload())
        m_lastUploadId = upload->id;
    connect(&m_state, &AppState::uploadFailed, this, &UploadNotifications::uploadFailed);
    connect(&m_state, &AppState::lastUploadChanged, this, &UploadNotifications::lastUploadChanged);
}

void UploadNotifications::uploadFailed(const QString& sentence) {
    if (m_windowVisible())
        return;
    const QString key = QStringLiteral("upload-failure");
    if (m_burstEnd.hasExpired())
        m_notifier.forget(key);
    // Every hidden-window failure restarts the burst, so it ends only after burstMilliseconds
    // without another.
    m_burstEnd.setRemainingTime(burstMilliseconds);
    m_notifier.notify(QStringLiteral("Upload failed"), sentence, key);
}

void UploadNotifications::lastUploadChanged() {
    const auto& upload = m_state.lastUpload();
    if (!upload || upload->id == m_lastUploadId)
        return;
    // Recorded before the setting is read, so switching notifications on later does not announce
    // an old upload.
    m_lastUploadId = upload->id;
    if (!m_state.settings().showNotifications)
        return;
    m_notifier.notify(m_state.statusText(), upload->remotePath, 0);
}
