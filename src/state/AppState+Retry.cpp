#include "AppState.h"

#include <QFileInfo>
#include <QPointer>

void AppState::keepForRetry(const PendingUpload& item) {
    forgetRetry(item.localPath);
    m_failedUploads.append(item);
    emit failedUploadsChanged();
}

void AppState::forgetRetry(const QString& localPath) {
    if (m_failedUploads.removeIf([&](const PendingUpload& kept) { return kept.localPath == localPath; }) > 0)
        emit failedUploadsChanged();
}

void AppState::retryFailedUploads() {
    retryFailedUploadsNow();
}

QCoro::Task<QList<UploadOutcome>> AppState::retryFailedUploadsNow() {
    // Taken out first: an upload failing again puts itself back at the end.
    const QList<PendingUpload> items = std::exchange(m_failedUploads, {});
    if (!items.isEmpty())
        emit failedUploadsChanged();
    QPointer<AppState> self(this);
    QList<UploadOutcome> outcomes;
    for (const PendingUpload& item : items) {
        if (!self)
            break;
        // The folder bound may have removed an old clipboard image meanwhile.
        if (!QFileInfo::exists(item.localPath)) {
            outcomes.append(UploadOutcome::failed(
                QStringLiteral("The image %1 is no longer there to upload.").arg(item.displayName)));
            continue;
        }
        if (m_activeUploads.contains(item.localPath)) {
            outcomes.append(UploadOutcome::skipped());
            continue;
        }
        m_activeUploads.insert(item.localPath);
        outcomes.append(co_await send(item));
    }
    co_return outcomes;
}
