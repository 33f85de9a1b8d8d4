#include "SSHUploader.h"

#include "SftpEchoes.h"
#include "Text.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// sftp reads each batch command into a buffer of 2048 bytes; a longer line would be cut.
constexpr qsizetype longestSftpLine = 2000;

// Inside double quotes sftp takes every character literally (glob characters included)
// except the quote and the backslash, which it unescapes.
std::optional<QByteArray> sftpQuoted(const QByteArray& path) {
    QByteArray quoted("\"");
    for (const char c : path) {
        if (c == '\n' || c == '\r' || c == '\0')
            return std::nullopt;
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

} // namespace

bool SSHUploader::isSftpRefusal(const QString& output) {
    if (isLegacyProtocolHint(output))
        return true;
    // Through a shared connection the refusal reaches only the master, and sftp says no more
    // than that its connection closed.
    const QStringList lines = output.toLower().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return !lines.isEmpty() && std::all_of(lines.begin(), lines.end(), [](const QString& line) {
        return line.trimmed().endsWith(QLatin1String("connection closed"));
    });
}

std::optional<QByteArray> SSHUploader::sftpPutLine(const QString& localPath, const QString& remotePath) {
    // Absolute paths, so that neither can be read as an option of put.
    const auto local = sftpQuoted(QFile::encodeName(QFileInfo(localPath).absoluteFilePath()));
    const auto remote = sftpQuoted(remotePath.toUtf8());
    if (!local || !remote || !remotePath.startsWith(QLatin1Char('/')))
        return std::nullopt;
    QByteArray line = "put " + *local + ' ' + *remote + '\n';
    if (line.size() > longestSftpLine)
        return std::nullopt;
    return line;
}

QCoro::Task<BatchFileOutcome> SSHUploader::copyOne(BatchFile file, QString remotePath, Settings settings,
                                                   bool legacy) {
    QString message;
    try {
        if (legacy)
            co_await scpLegacy(file.localPath, remotePath, settings);
        else
            co_await scp(file.localPath, remotePath, settings);
        co_return BatchFileOutcome{UploadResult{remotePath, file.filename}, {}};
    } catch (const UserFacingError& error) {
        message = error.description();
    }
    co_return BatchFileOutcome{std::nullopt, message};
}

QCoro::Task<QList<BatchFileOutcome>> SSHUploader::uploadBatch(QList<BatchFile> files, Settings settings,
                                                              FileStarting starting) {
    QList<BatchFileOutcome> outcomes(files.size());
    if (files.isEmpty())
        co_return outcomes;
    auto failFrom = [&](qsizetype first, const QString& message) {
        for (qsizetype i = first; i < outcomes.size(); ++i)
            outcomes[i] = BatchFileOutcome{std::nullopt, message};
    };
    if (Text::trimmed(settings.host).isEmpty()) {
        failFrom(0, SSHUploaderError::missingHost().description());
        co_return outcomes;
    }

    QString dir;
    QString key;
    std::optional<QString> setupFailure;
    try {
        requireSafeTarget(settings);
        dir = co_await resolveRemoteDir(settings);
        key = ensuredKey(settings, dir);
        if (!m_ensuredDirs.contains(key)) {
            co_await ensureDir(dir, settings);
            m_ensuredDirs.insert(key);
        }
    } catch (const UserFacingError& error) {
        setupFailure = error.description();
    }
    if (setupFailure) {
        failFrom(0, *setupFailure);
        co_return outcomes;
    }

    // Once for the whole batch: a single upload does this before every copy.
    if (settings.cleanupDays >= 1) {
        try {
            co_await configureCleanup(dir, settings);
        } catch (const UserFacingError&) {
        }
    }

    enum class Mode { batch, oneByOne, legacy };
    Mode mode = Mode::batch;
    QStringList sftpArgs{QStringLiteral("-b"), QStringLiteral("-")};
    sftpArgs << scpBaseArgs(settings) << settings.hostTarget();
    auto remotePathOf = [&](qsizetype index) {
        return joinRemote(dir, files.at(index).filename);
    };

    qsizetype next = 0;
    while (next < files.size()) {
        QByteArray script;
        qsizetype scripted = 0;
        for (qsizetype i = next; mode == Mode::batch && i < files.size(); ++i) {
            const auto line = sftpPutLine(files.at(i).localPath, remotePathOf(i));
            if (!line)
                break;
            script += *line;
            ++scripted;
        }
        if (scripted == 0) {
            // A path sftp cannot take on one line, or no SFTP at all: this file goes alone.
            if (starting)
                starting(next);
            outcomes[next] =
                co_await copyOne(files.at(next), remotePathOf(next), settings, mode == Mode::legacy);
            ++next;
            continue;
        }

        // Each echo is a put about to run: the file it names is starting.
        SftpEchoes streamedEchoes;
        qsizetype echoed = 0;
        auto echoes = [&, first = next](const QByteArray& chunk) {
            for (int added = streamedEchoes.add(chunk); added > 0 && echoed < scripted; --added) {
                if (starting)
                    starting(first + echoed);
                ++echoed;
            }
        };
        ProcessResult result;
        try {
            result = co_await run(m_sftpPath, sftpArgs, copyTimeout * double(scripted), script, echoes);
        } catch (const ProcessLaunchError&) {
            mode = Mode::oneByOne; // no sftp here; scp alone still does the job
            continue;
        }
        if (result.status == 0) {
            for (qsizetype i = next; i < next + scripted; ++i)
                outcomes[i] = BatchFileOutcome{UploadResult{remotePathOf(i), files.at(i).filename}, {}};
            next += scripted;
            continue;
        }

        const QString output = combinedOutput(result);
        // The last line counts too when sftp was stopped before it ended it.
        const qsizetype started =
            std::min(qsizetype(SftpEchoes().add(result.standardOutput.toUtf8() + '\n')), scripted);
        if (started == 0) {
            if (isSftpRefusal(output)) {
                mode = Mode::legacy;
                continue;
            }
            // The session itself failed: every file left would fail the same way.
            failFrom(next, mapError(result.status, output));
            break;
        }
        for (qsizetype i = next; i < next + started - 1; ++i)
            outcomes[i] = BatchFileOutcome{UploadResult{remotePathOf(i), files.at(i).filename}, {}};
        // The file sftp stopped at gets the single-file copy, so its outcome and its message are
        // exactly what an upload of that file alone gives.
        const qsizetype stopped = next + started - 1;
        if (starting)
            starting(stopped);
        outcomes[stopped] = co_await copyOne(files.at(stopped), remotePathOf(stopped), settings, false);
        next = stopped + 1;
    }

    const bool anyFailed = std::any_of(outcomes.begin(), outcomes.end(),
                                       [](const BatchFileOutcome& outcome) { return !outcome.uploaded(); });
    if (anyFailed)
        m_ensuredDirs.remove(key); // the folder may be what failed
    const bool anyUploaded = std::any_of(outcomes.begin(), outcomes.end(),
                                         [](const BatchFileOutcome& outcome) { return outcome.uploaded(); });
    if (settings.cleanupDays >= 1 && anyUploaded) {
        try {
            co_await runCleanupOnce(dir, settings);
        } catch (const UserFacingError&) {
        }
    }
    co_return outcomes;
}
