/*
 * Works out the absolute upload folder on the server, creates it, and builds the single-file
 * upload and the connection test on top. Settings pass through resolveRemoteDir, which asks
 * remoteHome unless the path starts at the root, and the normalized result goes to ensureDir.
 * Remote commands run through runRemote, and requireSuccess turns a non-zero exit into an
 * exception. The home folder and the resolved target are cached under displayTarget(), and only
 * after a successful answer.
 */
#include "SSHUploader.h"

#include "Text.h"

#include <QFileInfo>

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
    // An empty setting, "~" and "~/" all end here, so a home of /home/ann gives
    // /home/ann/ferrywick rather than the home folder itself.
    if (below.isEmpty())
        below = QStringLiteral("ferrywick");
    co_return normalizeRemotePath(joinRemote(home, below));
}

QCoro::Task<QString> SSHUploader::resolvedTarget(Settings settings) {
    const QString target = settings.displayTarget();
    if (const auto known = m_resolvedTargets.constFind(target); known != m_resolvedTargets.constEnd())
        co_return *known;
    QString resolved;
    try {
        requireSafeTarget(settings);
        // With -G ssh only prints the configuration it would use and does not connect, so this
        // works while the server is unreachable.
        QStringList args{QStringLiteral("-G")};
        if (settings.port)
            args << QStringLiteral("-p") << QString::number(*settings.port);
        args << settings.hostTarget();
        const ProcessResult result = co_await run(m_sshPath, args, remoteCommandTimeout);
        QHash<QString, QString> values;
        const QStringList lines = result.standardOutput.split(QLatin1Char('\n'));
        // Each line is a key, a space and a value; cutting at the first space keeps values that
        // contain spaces whole. A repeated key keeps its last value.
        for (const QString& line : lines)
            values.insert(line.section(QLatin1Char(' '), 0, 0), line.section(QLatin1Char(' '), 1));
        if (result.status == 0 && !values.value(QStringLiteral("hostname")).isEmpty())
            resolved = values.value(QStringLiteral("user")) + QLatin1Char('@') +
                       values.value(QStringLiteral("hostname")) + QLatin1Char(':') +
                       values.value(QStringLiteral("port"));
    } catch (const UserFacingError&) {
    }
    // A failure is returned as empty but not stored, so the next call asks ssh again.
    if (!resolved.isEmpty())
        m_resolvedTargets.insert(target, resolved);
    co_return resolved;
}

QCoro::Task<QString> SSHUploader::remoteHome(Settings settings) {
    const QString target = settings.displayTarget();
    QString home = m_cachedHome.value(target);
    if (home.isEmpty()) {
        // No local shell is involved, so "$HOME" reaches the server unexpanded and the shell there
        // fills it in.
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
        // Resolved on the text alone, without looking at symbolic links. At the root ".." has
        // nothing to remove: "/a/../../b" becomes "/b".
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
    // A single quote cannot be escaped inside single quotes, so each one closes the string, adds a
    // double-quoted quote and reopens it: it's becomes 'it'"'"'s'.
    quoted.replace(QLatin1Char('\''), QLatin1String("'\"'\"'"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QCoro::Task<> SSHUploader::ensureDir(QString dir, Settings settings) {
    // The remote shell parses this text again, hence the quoting. With -p an existing folder
    // counts as success.
    QStringList command{QStringLiteral("/bin/mkdir -p -- ") + shellQuote(dir)};
    const ProcessResult result = co_await runRemote(settings, command, remoteCommandTimeout);
    // The cached home may be what is wrong (the host entry now names another account).
    if (result.status != 0)
        m_cachedHome.remove(settings.displayTarget());
    // Throws on failure, so the cached home has to be dropped before this.
    requireSuccess(result);
}

QCoro::Task<UploadResult> SSHUploader::upload(QString localPath, QString filename, Settings settings) {
    QList<BatchFile> files{BatchFile{localPath, filename}};
    const QList<BatchFileOutcome> outcomes = co_await uploadBatch(files, settings);
    const BatchFileOutcome& outcome = outcomes.first();
    if (!outcome.uploaded()) {
        // The outcome carries only text, so the host is checked again to give this case its own
        // error kind.
        if (Text::trimmed(settings.host).isEmpty())
            throw SSHUploaderError::missingHost();
        throw SSHUploaderError::commandFailed(outcome.error);
    }
    co_return *outcome.result;
}

QCoro::Task<Outcome> SSHUploader::testConnection(Settings settings) {
    if (Text::trimmed(settings.host).isEmpty())
        co_return Outcome::failure(QStringLiteral("Enter an SSH host first."));

    try {
        QStringList probe{QStringLiteral("true")};
        requireSuccess(co_await runRemote(settings, probe, remoteCommandTimeout));
        const QString dir = co_await resolveRemoteDir(settings);
        co_await ensureDir(dir, settings);
        // Recorded only once the folder exists; closeMaster drops the entry again.
        m_ensuredDirs.insert(ensuredKey(settings, dir));
        if (settings.cleanupDays >= 1) {
            // A cleanup job that cannot be set up does not fail the test, since uploads work
            // without it.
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
