#include "AppState.h"

#include "ImageSource.h"
#include "Pasteboard.h"
#include "PreferencesStore.h"
#include "SSHUploader.h"

#include <QCoroTimer>
#include <QPointer>
#include <QSet>

#include <chrono>

namespace {

const QString firstSuccessHostsKey = QStringLiteral("Ferrywick.firstSuccessHosts.v1");
constexpr int historyLength = 100;
constexpr auto pulseDuration = std::chrono::milliseconds(1200);
constexpr auto firstSuccessDuration = std::chrono::milliseconds(3000);

} // namespace

QString AppState::remoteFilename(const ImageInput& input) const {
    if (input.kind == ImageInput::Kind::rawFile)
        return ImageSource::sanitizedRemoteName(input.path);
    return m_settings.generatedFilename(QDateTime::currentDateTime());
}

QCoro::Task<> AppState::uploadPipeline(ImageInput input, bool force) {
    if (!m_isOn && !force)
        co_return;
    const QString filename = remoteFilename(input);

    PreparedImage prepared;
    try {
        prepared = ImageSource::prepare(input, filename);
    } catch (const UserFacingError& error) {
        setStatus(error.description(), StatusKind::error);
        co_return;
    }

    const QString key = prepared.localPath;
    if (m_activeUploads.contains(key))
        co_return;
    m_activeUploads.insert(key);
    setStatus(QStringLiteral("Uploading %1...").arg(prepared.displayName), StatusKind::working);

    const Settings copy = m_settings;
    QPointer<AppState> self(this);
    QString remotePath;
    try {
        const std::shared_ptr<SSHUploader> uploader = m_uploader;
        const UploadResult result = co_await uploader->upload(prepared.localPath, filename, copy);
        remotePath = result.remotePath;
    } catch (const UserFacingError& error) {
        if (!self)
            co_return;
        m_activeUploads.remove(key);
        setStatus(error.description(), StatusKind::error);
        co_return;
    }
    if (!self)
        co_return;

    if (m_settings.autoCopyPath) {
        m_pasteboard.writeText(remotePath);
        setStatusText(QStringLiteral("Uploaded and copied remote path."));
    } else {
        setStatusText(QStringLiteral("Uploaded."));
    }
    setStatusKind(StatusKind::success);

    const QString host = copy.host.trimmed();
    const LastUpload record{QUuid::createUuid(), prepared.displayName, remotePath, host,
                            QDateTime::currentDateTime()};
    setLastUpload(record);
    addRecentUpload(record);
    showFirstSuccessIfNeeded(host);
    ++m_transferPulseID;
    emit transferPulseIDChanged();
    pulseMenuBar();
    m_activeUploads.remove(key);
}

void AppState::addRecentUpload(const LastUpload& upload) {
    QList<LastUpload> uploads = m_recentUploads;
    uploads.removeIf([&](const LastUpload& existing) { return existing.remotePath == upload.remotePath; });
    uploads.prepend(upload);
    if (uploads.size() > historyLength)
        uploads.resize(historyLength);
    setRecentUploads(uploads);
    saveRecentUploads();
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

void AppState::copyRemotePath(const QString& remotePath) {
    m_pasteboard.writeText(remotePath);
    setStatus(QStringLiteral("Copied remote path."), StatusKind::success);
}

void AppState::copyLastRemotePath() {
    if (!m_lastUpload) {
        setStatus(QStringLiteral("No upload yet."), StatusKind::error);
        return;
    }
    copyRemotePath(m_lastUpload->remotePath);
}

void AppState::onClipboardImage(const QByteArray& png) {
    const QString suggestedName = m_settings.generatedFilename(QDateTime::currentDateTime());
    uploadPipeline(ImageInput::pngData(png, suggestedName), false);
}

void AppState::onScreenshotFile(const QString& path) {
    uploadPipeline(ImageInput::localFile(path), false);
}
