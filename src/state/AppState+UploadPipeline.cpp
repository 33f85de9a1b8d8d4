#include "AppState.h"

#include "ImageSource.h"
#include "Pasteboard.h"
#include "PreferencesStore.h"
#include "SSHUploader.h"
#include "UniqueName.h"

#include <QCoroTimer>
#include <QFile>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace {

const QString firstSuccessHostsKey = QStringLiteral("Ferrywick.firstSuccessHosts.v1");
constexpr int historyLength = 100;
// How long the files that arrive during a batch may stay out of the history on disk, and a
// single upload out of the history shown and on disk. Copies made in quick succession share
// one write: each write rebuilds the views' list and syncs the settings file to disk, work
// that otherwise fell into the next copy.
constexpr int historyWriteDelayMs = 1000;
constexpr int historySoonMs = 500;
// Each copy in quick succession puts off the write of single uploads by historySoonMs, and a
// copy under way puts it off too, for at most this long after the first one waiting.
constexpr int historyLongestDelayMs = 5000;
constexpr auto pulseDuration = std::chrono::milliseconds(1200);
constexpr auto firstSuccessDuration = std::chrono::milliseconds(3000);

} // namespace

QString AppState::remoteFilename(const ImageInput& input) const {
    if (input.kind == ImageInput::Kind::rawFile)
        return ImageSource::sanitizedRemoteName(input.path);
    // The name given when the image was copied, so it does not move on by a second meanwhile.
    if (input.kind == ImageInput::Kind::pngData && !input.suggestedName.isEmpty())
        return input.suggestedName;
    return m_settings.generatedFilename(QDateTime::currentDateTime());
}

std::optional<PreparedImage> AppState::prepareOrReport(const ImageInput& input, const QString& filename,
                                                       UploadOutcome& failure) {
    try {
        return ImageSource::prepare(input, filename);
    } catch (const UserFacingError& error) {
        setStatus(error.description(), StatusKind::error);
        emit uploadFailed(error.description());
        failure = UploadOutcome::failed(error.description());
        return std::nullopt;
    }
}

QCoro::Task<UploadOutcome> AppState::uploadPipeline(ImageInput input, bool force) {
    if (!m_isOn && !force)
        co_return UploadOutcome::skipped();
    const QString filename = remoteFilename(input);

    UploadOutcome failure = UploadOutcome::skipped();
    const std::optional<PreparedImage> prepared = prepareOrReport(input, filename, failure);
    if (!prepared)
        co_return failure;

    // Clipboard images are named by content, so this skips only an identical image.
    const QString key = prepared->localPath;
    if (m_activeUploads.contains(key))
        co_return UploadOutcome::skipped();
    m_activeUploads.insert(key);

    const bool temporary = input.kind == ImageInput::Kind::pngData;
    const PendingUpload item{prepared->localPath, prepared->displayName, filename, temporary,
                             input.kind != ImageInput::Kind::rawFile};
    // The transfer starts first (a task runs until it first waits) and the folder is tidied
    // while it runs, keeping what was under way before it started, this image among them.
    const QSet<QString> keep = m_activeUploads;
    QCoro::Task<UploadOutcome> sending = send(item);
    if (temporary)
        ImageSource::pruneTemporaryFolder(keep);
    co_return co_await std::move(sending);
}

bool AppState::isRemotePathTaken(const QString& host, const QString& remotePath) const {
    if (m_reservedRemotePaths.contains(host + QLatin1Char('\n') + remotePath))
        return true;
    return std::any_of(m_recentUploads.begin(), m_recentUploads.end(), [&](const LastUpload& upload) {
        return upload.host == host && upload.remotePath == remotePath;
    });
}

QCoro::Task<UploadOutcome> AppState::send(PendingUpload item) {
    setStatus(QStringLiteral("Uploading %1...").arg(item.displayName), StatusKind::working);

    const Settings copy = m_settings;
    const QString host = copy.host.trimmed();
    QPointer<AppState> self(this);
    const std::shared_ptr<SSHUploader> uploader = m_uploader;
    QString reservation;
    QString remotePath;
    QString resolved;
    try {
        // Told now, while the host entry is the one the image was taken for, so that a copy
        // kept for later goes nowhere else.
        if (item.retryable && !host.isEmpty())
            resolved = co_await uploader->resolvedTarget(copy);
        // The folder is needed to tell whether the name is free there; it is cached after
        // the first upload.
        QString dir;
        if (!host.isEmpty())
            dir = co_await uploader->resolveRemoteDir(copy);
        if (!self)
            co_return UploadOutcome::failed(QString());
        const QString name = UniqueName::pick(item.filename, [&](const QString& candidate) {
            return isRemotePathTaken(host, SSHUploader::joinRemote(dir, candidate));
        });
        reservation = host + QLatin1Char('\n') + SSHUploader::joinRemote(dir, name);
        m_reservedRemotePaths.insert(reservation);
        item.filename = name;
        const UploadResult result = co_await uploader->upload(item.localPath, name, copy);
        remotePath = result.remotePath;
    } catch (const UserFacingError& error) {
        if (!self)
            co_return UploadOutcome::failed(error.description());
        co_return recordFailed(item, reservation, error.description(), copy, resolved);
    }
    if (!self)
        co_return UploadOutcome::uploaded(remotePath);
    const UploadOutcome outcome = recordUploaded(item, host, reservation, remotePath);
    emit uploadsSucceeded(statusText(), remotePath);
    co_return outcome;
}

UploadOutcome AppState::recordFailed(const PendingUpload& item, const QString& reservation,
                                     const QString& error, const Settings& settings,
                                     const QString& resolvedTarget) {
    m_reservedRemotePaths.remove(reservation);
    setStatus(error, StatusKind::error);
    emit uploadFailed(error);
    if (item.retryable)
        keepWaiting(item, settings, resolvedTarget, error);
    m_activeUploads.remove(item.localPath);
    return UploadOutcome::failed(error);
}

UploadOutcome AppState::recordUploaded(const PendingUpload& item, const QString& host,
                                       const QString& reservation, const QString& remotePath) {

    setStatusText(UploadedStatus::sentence(1, copyPaths(remotePath)));
    setStatusKind(StatusKind::success);

    const LastUpload record{QUuid::createUuid(), item.displayName, remotePath, host,
                            QDateTime::currentDateTime()};
    setLastUpload(record);
    addRecentUpload(record);
    showFirstSuccessIfNeeded(host);
    ++m_transferPulseID;
    emit transferPulseIDChanged();
    pulseMenuBar();
    m_reservedRemotePaths.remove(reservation);
    m_activeUploads.remove(item.localPath);
    if (item.temporary)
        QFile::remove(item.localPath);
    // The server answers again: what waited for it goes now, once this step is done.
    if (!m_outbox.imagesFor(host).isEmpty()) {
        QTimer::singleShot(0, this, [this, host] { catchUp(host, false); });
    }
    return UploadOutcome::uploaded(remotePath);
}

void AppState::addRecentUpload(const LastUpload& upload) {
    QList<LastUpload> uploads = m_recentUploads;
    uploads.removeIf([&](const LastUpload& existing) { return existing.remotePath == upload.remotePath; });
    uploads.prepend(upload);
    if (uploads.size() > historyLength)
        uploads.resize(historyLength);
    // The views and the file get the new entries a moment later, together; the state itself
    // knows each one at once (names taken, what a restart would find).
    m_recentUploads = uploads;
    m_recentUploadsVariantStale = true;
    m_historyUnsaved = true;
    if (m_historyBatches == 0) {
        // A single upload: its path is on the clipboard now, and the program that pastes it is
        // served by this thread. Showing and writing the history holds it for several
        // milliseconds with a full history (a sync to disk among them), so copies made in quick
        // succession share one write, after the last of them.
        if (!m_historyUnsavedFor.isValid())
            m_historyUnsavedFor.start();
        m_historyWriteTimer->start(historySoonFor());
        return;
    }
    // Not restarted by later files: a long batch still shows and writes what arrived.
    if (!m_historyWriteTimer->isActive())
        m_historyWriteTimer->start(historyWriteDelayMs);
}

int AppState::historySoonFor() const {
    const qint64 waited = m_historyUnsavedFor.isValid() ? m_historyUnsavedFor.elapsed() : 0;
    return int(std::clamp<qint64>(historyLongestDelayMs - waited, 0, historySoonMs));
}

void AppState::historyWriteDue() {
    if (!m_historyUnsaved)
        return;
    // A copy under way would wait behind the write where it needs this thread: to start its
    // transfer, or to put its path on the clipboard and serve it.
    if (m_historyBatches == 0 && !m_activeUploads.isEmpty() && historySoonFor() > 0) {
        m_historyWriteTimer->start(historySoonFor());
        return;
    }
    writeRecentUploads();
}

void AppState::showFirstSuccessIfNeeded(const QString& hostText) {
    const QString host = hostText.trimmed();
    if (host.isEmpty())
        return;
    const QStringList stored = m_preferences.stringList(firstSuccessHostsKey).value_or(QStringList());
    QSet<QString> hosts(stored.begin(), stored.end());
    if (hosts.contains(host))
        return;
    hosts.insert(host);
    m_preferences.setStringList(firstSuccessHostsKey, QStringList(hosts.begin(), hosts.end()));
    setShowFirstSuccess(true);
    expireFirstSuccess();
}

QCoro::Task<> AppState::expireFirstSuccess() {
    QPointer<AppState> self(this);
    co_await QCoro::sleepFor(firstSuccessDuration);
    if (self)
        setShowFirstSuccess(false);
}

void AppState::pulseMenuBar() {
    setMenuBarPulsing(true);
    expirePulse(m_transferPulseID);
}

QCoro::Task<> AppState::expirePulse(int pulseID) {
    QPointer<AppState> self(this);
    co_await QCoro::sleepFor(pulseDuration);
    if (self && m_transferPulseID == pulseID)
        setMenuBarPulsing(false);
}

UploadedStatus::PathCopy AppState::copyPaths(const QString& text) {
    if (!m_settings.autoCopyPath)
        return UploadedStatus::PathCopy::notWanted;
    return m_pasteboard.writeText(text) ? UploadedStatus::PathCopy::copied
                                        : UploadedStatus::PathCopy::refused;
}

bool AppState::copyRemotePath(const QString& remotePath) {
    if (!m_pasteboard.writeText(remotePath)) {
        setStatus(QStringLiteral("The clipboard did not take the path. Try again."), StatusKind::error);
        return false;
    }
    setStatus(QStringLiteral("Copied remote path."), StatusKind::success);
    return true;
}

bool AppState::copyLastRemotePath() {
    if (!m_lastUpload) {
        setStatus(QStringLiteral("No upload yet."), StatusKind::error);
        return false;
    }
    return copyRemotePath(m_lastUpload->remotePath);
}

void AppState::onClipboardImage(const QByteArray& png, const QString& sha256) {
    const QString suggestedName = m_settings.generatedFilename(QDateTime::currentDateTime());
    uploadPipeline(ImageInput::pngData(png, suggestedName, sha256), false);
}

void AppState::onScreenshotFile(const QString& path) {
    uploadPipeline(ImageInput::localFile(path), false);
}
