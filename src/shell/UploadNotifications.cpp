#include "UploadNotifications.h"

#include "AppState.h"
#include "DesktopNotifier.h"

UploadNotifications::UploadNotifications(AppState& state, DesktopNotifier& notifier,
                                         std::function<bool()> windowVisible, QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_notifier(notifier)
    , m_windowVisible(std::move(windowVisible)) {
    connect(&m_state, &AppState::uploadFailed, this, &UploadNotifications::uploadFailed);
    // One notification for a single upload, a whole drop or batch, or a catch-up.
    connect(&m_state, &AppState::uploadsSucceeded, this, &UploadNotifications::uploadsSucceeded);
}

void UploadNotifications::uploadFailed(const QString& sentence) {
    if (m_windowVisible())
        return;
    const QString key = QStringLiteral("upload-failure");
    if (m_burstEnd.hasExpired())
        m_notifier.forget(key);
    m_burstEnd.setRemainingTime(burstMilliseconds);
    m_notifier.notify(QStringLiteral("Upload failed"), sentence, key);
}

void UploadNotifications::uploadsSucceeded(const QString& summary, const QString& detail) {
    if (!m_state.settings().showNotifications)
        return;
    m_notifier.notify(summary, detail);
}
