#include "SSHUploader.h"

#include "ProcessEndAwaiter.h"
#include "Text.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <QCoroTimer>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <sys/stat.h>

SSHUploader::SSHUploader(QString sshPath, QString scpPath, QString sftpPath)
    : m_sshPath(std::move(sshPath))
    , m_scpPath(std::move(scpPath))
    , m_sftpPath(sftpPath.isEmpty() ? QFileInfo(m_scpPath).dir().filePath(QStringLiteral("sftp"))
                                    : std::move(sftpPath)) {}

QCoro::Task<ProcessResult> SSHUploader::run(QString executable, QStringList arguments, double timeoutSeconds,
                                            QByteArray input, std::function<void(const QByteArray&)> output) {
    QProcess process;
    process.setProgram(executable);
    process.setArguments(arguments);
    if (input.isEmpty())
        process.setInputChannelMode(QProcess::ForwardedInputChannel);

    bool timedOut = false;
    QTimer limit;
    limit.setSingleShot(true);
    QTimer killTimer;
    killTimer.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &process, [&] {
        timedOut = true;
        process.terminate();
        killTimer.start(int(killGraceSeconds * 1000));
    });
    // A child that ignores SIGTERM would otherwise hold its caller forever.
    QObject::connect(&killTimer, &QTimer::timeout, &process, [&] { process.kill(); });

    QByteArray streamed;
    if (output) {
        QObject::connect(&process, &QProcess::readyReadStandardOutput, &process, [&] {
            const QByteArray chunk = process.readAllStandardOutput();
            streamed += chunk;
            output(chunk);
        });
    }

    process.start();
    if (!input.isEmpty()) {
        process.write(input);
        process.closeWriteChannel();
    }
    limit.start(int(std::clamp(timeoutSeconds * 1000.0, 0.0, double(std::numeric_limits<int>::max()))));
    co_await ProcessEndAwaiter(&process);
    limit.stop();
    killTimer.stop();

    if (process.error() == QProcess::FailedToStart)
        throw ProcessLaunchError(process.errorString());

    ProcessResult result;
    result.status = timedOut ? ProcessResult::timedOutStatus : process.exitCode();
    if (!Text::decodeUtf8Strict(streamed + process.readAllStandardOutput(), &result.standardOutput))
        result.standardOutput.clear();
    if (!Text::decodeUtf8Strict(process.readAllStandardError(), &result.standardError))
        result.standardError.clear();
    co_return result;
}

QStringList SSHUploader::sshBaseArgs(const Settings& settings) {
    QStringList args = controlArgs(settings);
    args << QStringLiteral("-o") << QStringLiteral("BatchMode=yes") << QStringLiteral("-o")
         << QStringLiteral("ConnectTimeout=10") << QStringLiteral("-o")
         << QStringLiteral("StrictHostKeyChecking=accept-new")
         // A shared connection that died during suspend or a network change would otherwise
         // hold every later command until its time limit; this ends it within about 12 seconds.
         << QStringLiteral("-o") << QStringLiteral("ServerAliveInterval=4") << QStringLiteral("-o")
         << QStringLiteral("ServerAliveCountMax=2");
    if (settings.port)
        args << QStringLiteral("-p") << QString::number(*settings.port);
    return args;
}

QStringList SSHUploader::scpBaseArgs(const Settings& settings) {
    QStringList args = sshBaseArgs(settings);
    if (settings.port)
        args[args.size() - 2] = QStringLiteral("-P");
    return args;
}

QStringList SSHUploader::controlArgs(const Settings& settings) {
    const auto path = controlPath(settings);
    if (!path)
        return {};
    const auto option = controlPathOption(*path);
    if (!option)
        return {};
    return {QStringLiteral("-o"), QStringLiteral("ControlMaster=auto"), QStringLiteral("-o"), *option,
            QStringLiteral("-o"), QStringLiteral("ControlPersist=120")};
}

std::optional<QString> SSHUploader::controlPathOption(const QString& path) {
    // OpenSSH binds the socket under a temporary name (the path, ".", 16 characters) before
    // renaming it, and a Unix socket name holds 107 bytes.
    constexpr qsizetype longestUsablePath = 107 - 17;
    if (QFile::encodeName(path).size() > longestUsablePath)
        return std::nullopt;
    // The value is split at white space unless quoted, and "${NAME}" would be expanded; a
    // quote or backslash inside cannot be written reliably. Such a path shares nothing rather
    // than making every command fail.
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\') || c == QLatin1Char('$') || c.unicode() < 0x20 ||
            c.unicode() == 0x7f)
            return std::nullopt;
    }
    QString escaped = path;
    escaped.replace(QLatin1Char('%'), QLatin1String("%%"));
    return QStringLiteral("ControlPath=\"") + escaped + QLatin1Char('"');
}

std::optional<QString> SSHUploader::controlPath(const Settings& settings) {
    const auto folder = controlSocketDirectory();
    if (!folder)
        return std::nullopt;
    const QByteArray digest =
        QCryptographicHash::hash(settings.displayTarget().toUtf8(), QCryptographicHash::Sha256);
    return *folder + QStringLiteral("/cm-") + QString::fromLatin1(digest.left(4).toHex());
}

std::optional<QString> SSHUploader::controlSocketDirectory() {
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!QDir::isAbsolutePath(cache))
        cache = QDir::homePath() + QStringLiteral("/.cache");
    const QString folder = QDir::cleanPath(cache + QStringLiteral("/Ferrywick/cm"));

    // Made one level at a time so that every folder created here is private from the start.
    QString prefix;
    const QStringList parts = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        prefix += QLatin1Char('/') + part;
        if (QFileInfo(prefix).isDir())
            continue;
        const QByteArray native = QFile::encodeName(prefix);
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return std::nullopt;
        if (!QFileInfo(prefix).isDir())
            return std::nullopt;
        ::chmod(native.constData(), 0700);
    }
    return folder;
}

QString SSHUploader::combinedOutput(const ProcessResult& result) {
    QStringList parts;
    if (!result.standardError.isEmpty())
        parts << result.standardError;
    if (!result.standardOutput.isEmpty())
        parts << result.standardOutput;
    return parts.join(QLatin1Char('\n'));
}

void SSHUploader::requireSafeTarget(const Settings& settings) {
    if (Text::trimmed(settings.host).startsWith(QLatin1Char('-')))
        throw SSHUploaderError::commandFailed(QStringLiteral("The host name must not begin with “-”."));
    if (settings.normalizedUsername().value_or(QString()).startsWith(QLatin1Char('-')))
        throw SSHUploaderError::commandFailed(QStringLiteral("The user name must not begin with “-”."));
}

QCoro::Task<> SSHUploader::closeMaster(Settings settings) {
    if (Text::trimmed(settings.host).isEmpty())
        co_return;
    const QString prefix = settings.displayTarget() + QLatin1Char('|');
    m_ensuredDirs.removeIf([&](const QString& key) { return key.startsWith(prefix); });

    // Commands for this target wait until the old connection is gone, so that none of them
    // slips through it to the server or account it reached.
    const QString target = settings.displayTarget();
    // A kept session would hold the connection open, and may be what reached the old server.
    for (auto kept = m_sessions.begin(); kept != m_sessions.end();) {
        if (kept->target == target) {
            kept->session->end();
            kept = m_sessions.erase(kept);
        } else {
            ++kept;
        }
    }
    m_closing.insert(target);
    ++m_epochs[target];
    try {
        requireSafeTarget(settings);
        QStringList args = sshBaseArgs(settings);
        args << QStringLiteral("-O") << QStringLiteral("exit") << settings.hostTarget();
        co_await run(m_sshPath, args, closeMasterTimeout);
    } catch (const UserFacingError&) {
        // No master running, or ssh missing: there is nothing to close either way.
    }
    m_closing.remove(target);
}

QCoro::Task<> SSHUploader::waitWhileClosing(Settings settings) {
    // Bounded by the close's own time limit.
    while (m_closing.contains(settings.displayTarget()))
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
}

void SSHUploader::requireEpoch(const Settings& settings, quint64 epoch) const {
    if (m_epochs.value(settings.displayTarget()) != epoch)
        throw SSHUploaderError::commandFailed(closedMessage);
}

QCoro::Task<ProcessResult> SSHUploader::runRemote(Settings settings, QStringList remoteCommand,
                                                  double timeoutSeconds) {
    requireSafeTarget(settings);
    co_await waitWhileClosing(settings);
    QStringList args = sshBaseArgs(settings);
    args << settings.hostTarget() << QStringLiteral("--") << remoteCommand;
    co_return co_await run(m_sshPath, args, timeoutSeconds);
}

void SSHUploader::requireSuccess(const ProcessResult& result) {
    if (result.status != 0)
        throw SSHUploaderError::commandFailed(mapError(result.status, combinedOutput(result)));
}

QString SSHUploader::ensuredKey(const Settings& settings, const QString& dir) {
    return settings.displayTarget() + QLatin1Char('|') + dir;
}
