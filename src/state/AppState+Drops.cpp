#include "AppState.h"

#include "ImageSource.h"
#include "LoginItemService.h"
#include "Pasteboard.h"
#include "SSHUploader.h"

#include <QFileInfo>
#include <QPointer>

void AppState::uploadDroppedFiles(const QStringList& localPaths) {
    if (m_settings.host.trimmed().isEmpty()) {
        setStatus(QStringLiteral("Pick an SSH host first."), StatusKind::error);
        return;
    }
    if (m_isConnecting) {
        setStatus(QStringLiteral("Connecting\u2026 try again in a moment."), StatusKind::error);
        return;
    }
    QStringList files;
    int skipped = 0;
    for (const QString& path : localPaths) {
        const QFileInfo info(path);
        if (!info.exists() || info.isDir())
            ++skipped;
        else
            files.append(path);
    }
    if (files.isEmpty()) {
        setStatus(skipped > 0 ? QStringLiteral("Folders can't be uploaded. Drop files instead.")
                              : QStringLiteral("Nothing to upload."),
                  StatusKind::error);
        return;
    }
    uploadFiles(files, skipped);
}

QCoro::Task<QList<UploadOutcome>> AppState::uploadLocalFiles(QStringList files) {
    QPointer<AppState> self(this);
    QList<UploadOutcome> outcomes;
    for (const QString& file : files) {
        if (!self) {
            outcomes.append(UploadOutcome::failed(QStringLiteral("Ferrywick quit before the upload.")));
            continue;
        }
        outcomes.append(co_await uploadPipeline(ImageInput::rawFile(file), true));
    }
    co_return outcomes;
}

QCoro::Task<> AppState::uploadFiles(QStringList files, int skipped) {
    QPointer<AppState> self(this);
    const QList<UploadOutcome> outcomes = co_await uploadLocalFiles(files);
    if (!self)
        co_return;
    // Each file's own result counts, not whatever upload finished last meanwhile.
    QStringList gathered;
    for (const UploadOutcome& outcome : outcomes) {
        if (outcome.kind == UploadOutcome::Kind::uploaded)
            gathered.append(outcome.remotePath);
    }
    if (gathered.isEmpty())
        co_return;

    const bool copy = m_settings.autoCopyPath;
    if (copy)
        m_pasteboard.writeText(gathered.join(QLatin1Char('\n')));
    setStatusKind(StatusKind::success);
    QString text;
    if (gathered.size() == 1)
        text = copy ? QStringLiteral("Uploaded and copied remote path.") : QStringLiteral("Uploaded.");
    else
        text = copy ? QStringLiteral("Uploaded %1 files and copied their paths.").arg(gathered.size())
                    : QStringLiteral("Uploaded %1 files.").arg(gathered.size());
    if (skipped > 0)
        text += QStringLiteral(" Skipped %1 folder%2.").arg(skipped).arg(skipped == 1 ? "" : "s");
    setStatusText(text);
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
    const QString message = co_await uploader->updateCleanupPolicy(copy);
    if (self)
        setStatus(message, message.startsWith(QLatin1String("Remote cleanup")) ? StatusKind::success
                                                                               : StatusKind::error);
}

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
