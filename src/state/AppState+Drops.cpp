#include "AppState.h"

#include "ImageSource.h"
#include "LoginItemService.h"
#include "Pasteboard.h"
#include "SSHUploader.h"
#include "UniqueName.h"

#include <QFileInfo>
#include <QPointer>
#include <QSet>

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
    uploadFilesWithSummary(files, skipped);
}

QCoro::Task<QList<UploadOutcome>> AppState::uploadLocalFiles(QStringList files) {
    QList<UploadOutcome> outcomes;
    QList<PendingUpload> items;
    QList<qsizetype> positions;
    QSet<QString> ours;
    for (const QString& file : files) {
        const ImageInput input = ImageInput::rawFile(file);
        const QString filename = remoteFilename(input);
        UploadOutcome failure = UploadOutcome::skipped();
        const std::optional<PreparedImage> found = prepareOrReport(input, filename, failure);
        if (!found) {
            outcomes.append(failure);
            continue;
        }
        const PreparedImage& prepared = *found;
        // Only another producer's upload of the same file is skipped; the same file twice in
        // one list goes twice, as it would one after the other.
        if (m_activeUploads.contains(prepared.localPath) && !ours.contains(prepared.localPath)) {
            outcomes.append(UploadOutcome::skipped());
            continue;
        }
        m_activeUploads.insert(prepared.localPath);
        ours.insert(prepared.localPath);
        positions.append(outcomes.size());
        outcomes.append(UploadOutcome::skipped());
        items.append(PendingUpload{prepared.localPath, prepared.displayName, filename, false, false});
    }
    if (items.isEmpty())
        co_return outcomes;

    const QList<UploadOutcome> sent = co_await sendAll(items);
    for (qsizetype i = 0; i < sent.size(); ++i)
        outcomes[positions.at(i)] = sent.at(i);
    co_return outcomes;
}

QCoro::Task<QList<UploadOutcome>> AppState::sendAll(QList<PendingUpload> items) {
    setStatus(QStringLiteral("Uploading %1...").arg(items.first().displayName), StatusKind::working);

    const Settings copy = m_settings;
    const QString host = copy.host.trimmed();
    QPointer<AppState> self(this);
    const std::shared_ptr<SSHUploader> uploader = m_uploader;
    QList<UploadOutcome> outcomes;

    QString dir;
    std::optional<QString> failure;
    try {
        if (!host.isEmpty())
            dir = co_await uploader->resolveRemoteDir(copy);
    } catch (const UserFacingError& error) {
        failure = error.description();
    }
    if (!self) {
        for (qsizetype i = 0; i < items.size(); ++i)
            outcomes.append(UploadOutcome::failed(failure.value_or(QString())));
        co_return outcomes;
    }
    if (failure) {
        for (const PendingUpload& item : items)
            outcomes.append(recordFailed(item, QString(), *failure));
        co_return outcomes;
    }

    QStringList reservations;
    QList<BatchFile> files;
    for (PendingUpload& item : items) {
        item.filename = UniqueName::pick(item.filename, [&](const QString& candidate) {
            return isRemotePathTaken(host, SSHUploader::joinRemote(dir, candidate));
        });
        reservations.append(host + QLatin1Char('\n') + SSHUploader::joinRemote(dir, item.filename));
        m_reservedRemotePaths.insert(reservations.last());
        files.append(BatchFile{item.localPath, item.filename});
    }

    // One transfer session for all of them; each outcome is then applied in order, exactly as
    // one upload after the other would have left things.
    // The status names each file as its copy begins, as one upload after the other would.
    auto starting = [this, self, items](qsizetype index) {
        if (self && index > 0 && index < items.size())
            setStatus(QStringLiteral("Uploading %1...").arg(items.at(index).displayName),
                      StatusKind::working);
    };
    // Each file is recorded as soon as its own outcome is known, so that a batch cut short
    // leaves the truth behind in the history; the history file is written once at the end.
    const HistoryBatch historyBatch(this);
    outcomes.resize(items.size());
    auto ended = [&, self](qsizetype i, const BatchFileOutcome& outcome) {
        if (!self)
            outcomes[i] = outcome.uploaded() ? UploadOutcome::uploaded(outcome.result->remotePath)
                                             : UploadOutcome::failed(outcome.error);
        else if (outcome.uploaded())
            outcomes[i] = recordUploaded(items.at(i), host, reservations.at(i), outcome.result->remotePath);
        else
            outcomes[i] = recordFailed(items.at(i), reservations.at(i), outcome.error);
    };
    co_await uploader->uploadBatch(files, copy, starting, ended);
    co_return outcomes;
}

QCoro::Task<QList<UploadOutcome>> AppState::uploadFilesWithSummary(QStringList files, int skipped) {
    QPointer<AppState> self(this);
    const QList<UploadOutcome> outcomes = co_await uploadLocalFiles(files);
    if (!self)
        co_return outcomes;
    // Each file's own result counts, not whatever upload finished last meanwhile.
    QStringList gathered;
    for (const UploadOutcome& outcome : outcomes) {
        if (outcome.kind == UploadOutcome::Kind::uploaded)
            gathered.append(outcome.remotePath);
    }
    if (gathered.isEmpty())
        co_return outcomes;

    const QString paths = gathered.join(QLatin1Char('\n'));
    setStatusKind(StatusKind::success);
    setStatusText(UploadedStatus::sentence(gathered.size(), copyPaths(paths), skipped));
    emit uploadsSucceeded(statusText(), paths);
    co_return outcomes;
}
