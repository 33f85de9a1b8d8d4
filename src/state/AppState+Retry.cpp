/*
 * Keeps images whose upload failed and sends them later. keepWaiting puts an image into m_outbox
 * with the host, folder and server it was meant for. catchUp takes the images of one host, sets
 * aside those that cannot go and uploads the rest one after another. It runs after a passed
 * connection test, after a later successful upload or on request, and its asked flag decides how
 * much trouble it reports.
 */
#include "AppState.h"

#include "SSHUploader.h"

#include <QFileInfo>
#include <QPointer>

namespace {

QString images(qsizetype count) {
    return count == 1 ? QStringLiteral("1 image") : QStringLiteral("%1 images").arg(count);
}

} // namespace

// The settings are the copy the upload ran with: if an upload to a fails after the user moved on
// to b, the image still waits for a, with a's folder. Without a host it is not kept, since images
// are looked up by host.
void AppState::keepWaiting(const PendingUpload& item, const Settings& settings, const QString& resolvedTarget,
                           const QString& error) {
    const QString host = settings.host.trimmed();
    if (host.isEmpty())
        return;
    WaitingImage image;
    image.id = QUuid::createUuid();
    image.localPath = item.localPath;
    image.owned = item.temporary;
    image.displayName = item.displayName;
    image.filename = item.filename;
    image.host = host;
    // Empty if the upload failed before the target was known; catchUp then skips the comparison of
    // servers for this image.
    image.resolvedTarget = resolvedTarget;
    image.remoteDir = settings.remoteDirFor(host);
    image.queuedAt = QDateTime::currentDateTime();
    image.lastError = error;
    // add() returns a message when it refuses the image; it replaces the upload error in the
    // status line.
    if (const auto refused = m_outbox.add(image)) {
        setStatus(*refused, StatusKind::error);
        return;
    }
    emit failedUploadsChanged();
}

void AppState::retryFailedUploads() {
    retryFailedUploadsNow();
}

void AppState::discardFailedUploads() {
    const qsizetype count = m_outbox.size();
    if (count == 0)
        return;
    m_outbox.clear();
    emit failedUploadsChanged();
    setStatus(QStringLiteral("Discarded %1 that waited.").arg(images(count)), StatusKind::ready);
}

QCoro::Task<QList<UploadOutcome>> AppState::retryFailedUploadsNow() {
    const QString host = m_settings.host.trimmed();
    if (m_outbox.imagesFor(host).isEmpty()) {
        if (m_outbox.size() > 0)
            setStatus(QStringLiteral("%1 wait for other hosts. Pick that host to send them.")
                          .arg(images(m_outbox.size())),
                      StatusKind::error);
        else
            setStatus(QStringLiteral("Nothing is waiting to be sent."), StatusKind::ready);
        co_return {};
    }
    co_return co_await catchUp(host, true);
}

// Returns an outcome for each image tried; missing or held-back images get none. The first failure
// ends the run, so at most the last entry is a failure.
QCoro::Task<QList<UploadOutcome>> AppState::catchUp(QString host, bool asked) {
    QList<UploadOutcome> outcomes;
    if (m_catchingUp || host.isEmpty())
        co_return outcomes;
    const QList<WaitingImage> waiting = m_outbox.imagesFor(host);
    if (waiting.isEmpty())
        co_return outcomes;
    // Set before the first wait, so that a second call during the run returns an empty list at
    // once.
    m_catchingUp = true;
    QPointer<AppState> self(this);
    const std::shared_ptr<SSHUploader> uploader = m_uploader;
    Settings copy = m_settings;
    copy.host = host;
    const QString resolved = co_await uploader->resolvedTarget(copy);
    if (!self)
        co_return outcomes;

    // Only to the server each image was meant for: an alias that now names another server or
    // account keeps its images waiting.
    QList<WaitingImage> sendable;
    int gone = 0;
    int elsewhere = 0;
    for (const WaitingImage& image : waiting) {
        // Tested before the file check: an image meant for another server stays in the outbox even
        // if its file is missing.
        if (!image.resolvedTarget.isEmpty() && image.resolvedTarget != resolved) {
            ++elsewhere;
        } else if (!QFileInfo(image.localPath).isFile()) {
            ++gone;
            m_outbox.remove(image.id);
        } else {
            sendable.append(image);
        }
    }

    int sent = 0;
    QString lastError;
    const HistoryBatch historyBatch(this);
    for (const WaitingImage& image : std::as_const(sendable)) {
        if (!self)
            co_return outcomes;
        Settings target = copy;
        // The folder noted when the upload failed replaces the one now set for this host.
        target.remoteDirsByHost.insert(host, image.remoteDir);
        QList<BatchFile> files{BatchFile{image.localPath, image.filename}};
        const QList<BatchFileOutcome> result = co_await uploader->uploadBatch(files, target);
        if (!self)
            co_return outcomes;
        const BatchFileOutcome& outcome = result.first();
        if (!outcome.uploaded()) {
            lastError = outcome.error;
            m_outbox.setLastError(image.id, outcome.error);
            outcomes.append(UploadOutcome::failed(outcome.error));
            // The same server would keep the rest waiting as long.
            break;
        }
        // Into the history, but the clipboard keeps the newest path.
        addRecentUpload(LastUpload{QUuid::createUuid(), image.displayName, outcome.result->remotePath, host,
                                   QDateTime::currentDateTime()});
        m_outbox.remove(image.id);
        outcomes.append(UploadOutcome::uploaded(outcome.result->remotePath));
        ++sent;
    }
    // Cleared before the signals, so a listener that asks for another run is not turned away.
    m_catchingUp = false;
    if (gone > 0 || sent > 0 || elsewhere > 0)
        emit failedUploadsChanged();

    QStringList sentences;
    if (sent > 0)
        sentences << QStringLiteral("Sent %1 that had waited.").arg(images(sent));
    if (gone > 0)
        sentences << QStringLiteral("%1 could not be sent: the file is gone.").arg(images(gone));
    if (asked && elsewhere > 0)
        sentences << QStringLiteral("%1 wait for %2 as it was before its entry changed; they were not sent.")
                         .arg(images(elsewhere), host);
    // Example: with three images waiting, one file missing and two sent, the status is a success
    // that names both counts. An upload error takes the status line only if the run was asked for
    // and nothing was sent.
    if (sent > 0) {
        setStatus(sentences.join(QLatin1Char(' ')), StatusKind::success);
        emit uploadsSucceeded(statusText(), QString());
    } else if (asked && !lastError.isEmpty()) {
        setStatus(lastError, StatusKind::error);
    } else if (!sentences.isEmpty()) {
        setStatus(sentences.join(QLatin1Char(' ')), StatusKind::error);
    }
    co_return outcomes;
}
