#include "SSHUploader.h"

#include "Text.h"

#include <QFileInfo>

#include <algorithm>

bool SSHUploader::isLegacyProtocolHint(const QString& output) {
    const QString low = output.toLower();
    for (const char* word : {"subsystem", "sftp", "protocol", "expand-path"}) {
        if (low.contains(QLatin1String(word)))
            return true;
    }
    // Over a shared connection the server's refusal of the SFTP subsystem only reaches the
    // master, and scp itself says no more than that its connection closed.
    const QStringList lines = low.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return !lines.isEmpty() && std::all_of(lines.begin(), lines.end(), [](const QString& line) {
        return line.trimmed().endsWith(QLatin1String("scp: connection closed"));
    });
}

QCoro::Task<QString> SSHUploader::resolveRemoteDir(Settings settings) {
    const QString host = Text::trimmed(settings.host);
    const QString dir = Text::trimmed(settings.remoteDirFor(host));
    if (dir.startsWith(QLatin1Char('/')))
        co_return normalizeRemotePath(dir);

    const QString home = co_await remoteHome(settings);

    QString below;
    if (dir == QLatin1String("~"))
        below.clear();
    else if (dir.startsWith(QLatin1String("~/")))
        below = dir.mid(2);
    else
        below = dir;
    if (below.isEmpty())
        below = QStringLiteral("ferrywick");
    co_return normalizeRemotePath(joinRemote(home, below));
}

QCoro::Task<QString> SSHUploader::remoteHome(Settings settings) {
    const QString target = settings.displayTarget();
    QString home = m_cachedHome.value(target);
    if (home.isEmpty()) {
        QStringList lookup{QStringLiteral("printf"), QStringLiteral("%s"), QStringLiteral("$HOME")};
        const ProcessResult result = co_await runRemote(settings, lookup, remoteCommandTimeout);
        requireSuccess(result);
        home = Text::trimmed(result.standardOutput);
        if (home.isEmpty())
            throw SSHUploaderError::commandFailed(
                QStringLiteral("Could not resolve the remote home directory."));
        m_cachedHome.insert(target, home);
    }
    co_return home;
}

QString SSHUploader::normalizeRemotePath(const QString& path) {
    QStringList kept;
    const QStringList pieces = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& piece : pieces) {
        if (piece == QLatin1String("."))
            continue;
        if (piece == QLatin1String("..")) {
            if (!kept.isEmpty())
                kept.removeLast();
            continue;
        }
        kept << piece;
    }
    return QLatin1Char('/') + kept.join(QLatin1Char('/'));
}

QString SSHUploader::joinRemote(const QString& folder, const QString& name) {
    const QString slash = QStringLiteral("/");
    const QString trimmedFolder = Text::trimCharacters(folder, slash);
    const QString trimmedName = Text::trimCharacters(name, slash);
    if (trimmedName.isEmpty())
        return slash + trimmedFolder;
    return slash + trimmedFolder + slash + trimmedName;
}

QString SSHUploader::shellQuote(const QString& text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\"'\"'"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QCoro::Task<> SSHUploader::ensureDir(QString dir, Settings settings) {
    QStringList command{QStringLiteral("/bin/mkdir -p -- ") + shellQuote(dir)};
    const ProcessResult result = co_await runRemote(settings, command, remoteCommandTimeout);
    // The cached home may be what is wrong (the host entry now names another account).
    if (result.status != 0)
        m_cachedHome.remove(settings.displayTarget());
    requireSuccess(result);
}

QCoro::Task<> SSHUploader::scp(QString localPath, QString remotePath, Settings settings) {
    requireSafeTarget(settings);
    // An absolute path can never be taken for an option.
    const QString source = QFileInfo(localPath).absoluteFilePath();
    const QString target = settings.hostTarget() + QLatin1Char(':');

    co_await waitWhileClosing(settings);
    QStringList args = scpBaseArgs(settings);
    args << source << target + remotePath;
    const ProcessResult first = co_await run(m_scpPath, args, copyTimeout);
    if (first.status == 0)
        co_return;
    if (!isLegacyProtocolHint(combinedOutput(first)))
        requireSuccess(first);
    co_await scpLegacy(localPath, remotePath, settings);
}

std::shared_ptr<SftpSession> SSHUploader::sessionFor(const Settings& settings) {
    QStringList args{QStringLiteral("-b"), QStringLiteral("-")};
    args << scpBaseArgs(settings) << settings.hostTarget();
    const QString key = args.join(QChar(0));
    auto kept = m_sessions.find(key);
    if (kept == m_sessions.end())
        kept = m_sessions.insert(
            key, KeptSession{settings.displayTarget(), std::make_shared<SftpSession>(m_sftpPath, args)});
    return kept->session;
}

QCoro::Task<> SSHUploader::copy(QString localPath, QString remotePath, Settings settings) {
    requireSafeTarget(settings);
    co_await waitWhileClosing(settings);
    const auto putLine = sftpPutLine(localPath, remotePath);
    if (m_keepsSessions && putLine) {
        // Held here: closing the shared connection may drop the uploader's own reference.
        const std::shared_ptr<SftpSession> session = sessionFor(settings);
        if (!session->isBusy() && !session->isRefused()) {
            switch (co_await session->put(*putLine, copyTimeout)) {
            case SftpSession::PutOutcome::done:
                co_return;
            case SftpSession::PutOutcome::timedOut:
                requireSuccess(ProcessResult{ProcessResult::timedOutStatus, {}, {}});
                break;
            case SftpSession::PutOutcome::failed:
                // A copy on its own tells why, in the words a single copy always uses, and
                // still gets the file there when the session was what failed.
                break;
            }
        }
    }
    co_await scp(localPath, remotePath, settings);
}

QCoro::Task<> SSHUploader::scpLegacy(QString localPath, QString remotePath, Settings settings) {
    requireSafeTarget(settings);
    // The legacy protocol hands the path to the remote shell, which would otherwise split
    // and expand it; SFTP takes it literally.
    QStringList legacy{QStringLiteral("-O")};
    legacy << scpBaseArgs(settings) << QFileInfo(localPath).absoluteFilePath()
           << settings.hostTarget() + QLatin1Char(':') + shellQuote(remotePath);
    requireSuccess(co_await run(m_scpPath, legacy, copyTimeout));
}

QCoro::Task<UploadResult> SSHUploader::upload(QString localPath, QString filename, Settings settings) {
    if (Text::trimmed(settings.host).isEmpty())
        throw SSHUploaderError::missingHost();

    const QString dir = co_await resolveRemoteDir(settings);
    const QString key = ensuredKey(settings, dir);
    if (!m_ensuredDirs.contains(key)) {
        co_await ensureDir(dir, settings);
        m_ensuredDirs.insert(key);
    }

    if (settings.cleanupDays >= 1) {
        try {
            co_await configureCleanup(dir, settings);
        } catch (const UserFacingError&) {
            // The upload matters more than the cleanup job; the next upload tries again.
        }
    }

    const QString remotePath = joinRemote(dir, filename);
    try {
        co_await copy(localPath, remotePath, settings);
    } catch (const UserFacingError&) {
        // The folder may be what failed, so the next upload creates it again.
        m_ensuredDirs.remove(key);
        throw;
    }

    if (settings.cleanupDays >= 1) {
        try {
            co_await runCleanupOnce(dir, settings);
        } catch (const UserFacingError&) {
        }
    }
    co_return UploadResult{remotePath, filename};
}

QCoro::Task<Outcome> SSHUploader::testConnection(Settings settings) {
    if (Text::trimmed(settings.host).isEmpty())
        co_return Outcome::failure(QStringLiteral("Enter an SSH host first."));

    try {
        QStringList probe{QStringLiteral("true")};
        requireSuccess(co_await runRemote(settings, probe, remoteCommandTimeout));
        const QString dir = co_await resolveRemoteDir(settings);
        co_await ensureDir(dir, settings);
        m_ensuredDirs.insert(ensuredKey(settings, dir));
        if (settings.cleanupDays >= 1) {
            try {
                co_await configureCleanup(dir, settings);
            } catch (const UserFacingError&) {
            }
        }
    } catch (const UserFacingError& error) {
        co_return Outcome::failure(error.description());
    }
    co_return Outcome::success(QStringLiteral("Connection OK."));
}
