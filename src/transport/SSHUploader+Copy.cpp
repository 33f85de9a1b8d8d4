#include "SSHUploader.h"

#include "Text.h"
#include "UniqueName.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>

namespace {

// sftp reads each batch command into a buffer of 2048 bytes; a longer line would be cut.
constexpr qsizetype longestSftpLine = 2000;
// Names tried for a file whose name is taken on the server: "shot.png", "shot-2.png", …
constexpr int nameCandidates = 100;
// Characters of one placing command, after which the files left go in another.
constexpr qsizetype placeCommandLength = 60000;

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

// A hidden name beside the file's own, unique to this copy: a copy cut short leaves nothing
// under the file's real name, and the cleanup job's image patterns never match it.
QString temporaryName(const QString& filename) {
    return QLatin1Char('.') + filename + QLatin1Char('.') +
           QString::number(QRandomGenerator::global()->generate64(), 16) + QStringLiteral(".part");
}

// The lines of a failure that name this copy's own file, when there are any: a server's banner
// or warnings around them must not decide the message.
QString linesAbout(const QString& output, const QString& remotePath) {
    QStringList about;
    const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        if (line.contains(remotePath))
            about << line;
    }
    return about.isEmpty() ? output : about.join(QLatin1Char('\n'));
}

bool saysFolderMissing(const QString& output) {
    const QString low = output.toLower();
    return low.contains(QLatin1String("no such file or directory")) &&
           (low.contains(QLatin1String("dest open")) || low.contains(QLatin1String("scp: /")));
}

// Checked before anything starts, so that a file that cannot be sent (gone, a folder, a socket,
// not ours to read) fails on its own with its own sentence.
bool isReadableFile(const QString& path) {
    QFile file(path);
    return QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly);
}

// The random end of a temporary path (".<hex>.part"), which names it apart from any other path
// in sftp's messages however those render the rest.
QString temporaryTag(const QString& temporaryPath) {
    return temporaryPath.section(QLatin1Char('.'), -2);
}

BatchFileOutcome failed(const QString& message) {
    return BatchFileOutcome{std::nullopt, message};
}

BatchFileOutcome arrived(const QString& remotePath) {
    return BatchFileOutcome{UploadResult{remotePath, remotePath.section(QLatin1Char('/'), -1)}, {}};
}

} // namespace

QString SSHUploader::unreadableMessage(const QString& localPath) {
    return QStringLiteral("Could not read %1 on this computer, so it was not uploaded.")
        .arg(QFileInfo(localPath).fileName());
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

std::shared_ptr<SftpSession> SSHUploader::sessionFor(const Settings& settings) {
    QStringList args{QStringLiteral("-b"), QStringLiteral("-")};
    args << scpBaseArgs(settings) << settings.hostTarget();
    const QString key = args.join(QChar(0));
    auto kept = m_sessions.find(key);
    if (kept == m_sessions.end())
        kept = m_sessions.insert(
            key, KeptSession{settings.displayTarget(), std::make_shared<SftpSession>(m_sftpPath, args)});
    if (!kept->session->isBusy())
        return kept->session;
    // Another copy is under way in the kept one; this one gets its own for the time it takes.
    return std::make_shared<SftpSession>(m_sftpPath, args);
}

QCoro::Task<bool> SSHUploader::refusesSftp(QString sessionErrors, Settings settings) {
    const QString refusal = QStringLiteral("subsystem request failed");
    if (sessionErrors.contains(refusal, Qt::CaseInsensitive))
        co_return true;
    // Over a shared connection the refusal reaches only the master, and sftp says no more
    // than that its connection closed. Anything else is another failure.
    const QStringList lines = sessionErrors.toLower().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const bool onlyClosed =
        !lines.isEmpty() && std::all_of(lines.begin(), lines.end(), [](const QString& line) {
            return line.trimmed() == QLatin1String("connection closed");
        });
    if (!onlyClosed)
        co_return false;
    QStringList args{QStringLiteral("-o"), QStringLiteral("ControlMaster=no"), QStringLiteral("-o"),
                     QStringLiteral("ControlPath=none")};
    args << sshBaseArgs(settings) << QStringLiteral("-s") << settings.hostTarget() << QStringLiteral("sftp");
    try {
        // With no input the service, where it is served, ends at once.
        const ProcessResult probe = co_await run(m_sshPath, args, remoteCommandTimeout, QByteArray("\n"));
        co_return combinedOutput(probe).contains(refusal, Qt::CaseInsensitive);
    } catch (const UserFacingError&) {
        co_return false;
    }
}

QCoro::Task<> SSHUploader::removeRemote(QString remotePath, Settings settings) {
    try {
        QStringList command{QStringLiteral("rm -f -- ") + shellQuote(remotePath)};
        co_await runRemote(settings, command, remoteCommandTimeout);
    } catch (const UserFacingError&) {
    }
}

QCoro::Task<QList<BatchFileOutcome>> SSHUploader::place(QList<Arrival> arrivals, QString dir,
                                                        Settings settings) {
    // ln refuses a name that exists, so nothing is replaced even when another computer takes
    // the name meanwhile; a file system without hard links gets a rename that refuses too.
    // p prints the name it gave, or nothing, and a NUL after either.
    const QString function =
        QStringLiteral("p() { t=$1; k=1; n=$2$3; while :; do if [ ! -e \"$n\" ] && [ ! -L \"$n\" ]; then "
                       "if ln -- \"$t\" \"$n\" 2>/dev/null || "
                       "{ [ ! -e \"$n\" ] && mv -n -- \"$t\" \"$n\" 2>/dev/null && [ ! -e \"$t\" ]; }; then "
                       "rm -f -- \"$t\"; printf '%s\\000' \"$n\"; return; fi; fi; k=$((k+1)); "
                       "[ $k -le ") +
        QString::number(nameCandidates) +
        QStringLiteral(" ] || break; n=$2-$k$3; done; rm -f -- \"$t\"; printf '\\000'; }");
    QList<BatchFileOutcome> outcomes;
    qsizetype done = 0;
    while (done < arrivals.size()) {
        // One command line stays well under what the server takes as one argument.
        QString command = function;
        qsizetype end = done;
        while (end < arrivals.size() && (end == done || command.size() < placeCommandLength)) {
            const Arrival& arrival = arrivals.at(end++);
            const QString path = joinRemote(dir, arrival.wanted);
            const qsizetype at =
                path.size() - arrival.wanted.size() + UniqueName::numberPosition(arrival.wanted);
            command += QStringLiteral("; p ") + shellQuote(arrival.temporaryPath) + QLatin1Char(' ') +
                       shellQuote(path.left(at)) + QLatin1Char(' ') + shellQuote(path.mid(at));
        }
        try {
            QStringList remote{command};
            const ProcessResult result = co_await runRemote(settings, remote, remoteCommandTimeout);
            requireSuccess(result);
            const QStringList placed = result.standardOutput.split(QChar(0));
            for (qsizetype i = 0; i < end - done; ++i) {
                const QString name = i < placed.size() ? placed.at(i) : QString();
                outcomes.append(name.startsWith(QLatin1Char('/')) ? arrived(name)
                                                                  : failed(noFreeNameMessage));
            }
        } catch (const UserFacingError& error) {
            while (outcomes.size() < end)
                outcomes.append(failed(error.description()));
        }
        done = end;
    }
    co_return outcomes;
}

QCoro::Task<BatchFileOutcome> SSHUploader::copyWithScp(BatchFile file, QString dir, Settings settings,
                                                       bool legacy) {
    const QString temporary = joinRemote(dir, temporaryName(file.filename));
    QStringList args;
    if (legacy)
        args << QStringLiteral("-O");
    args << scpBaseArgs(settings)
         << QFileInfo(file.localPath).absoluteFilePath()
         // The legacy protocol hands the path to the remote shell, which would otherwise
         // split and expand it; SFTP takes it literally.
         << settings.hostTarget() + QLatin1Char(':') + (legacy ? shellQuote(temporary) : temporary);
    try {
        requireSafeTarget(settings);
        co_await waitWhileClosing(settings);
        const ProcessResult result = co_await run(m_scpPath, args, copyTimeout);
        if (result.status != 0) {
            co_await removeRemote(temporary, settings);
            co_return failed(mapError(result.status, linesAbout(combinedOutput(result), temporary)));
        }
    } catch (const UserFacingError& error) {
        co_return failed(error.description());
    }
    QList<Arrival> arrivals{Arrival{temporary, file.filename}};
    const QList<BatchFileOutcome> placed = co_await place(arrivals, dir, settings);
    co_return placed.first();
}

QCoro::Task<QList<BatchFileOutcome>> SSHUploader::uploadBatch(QList<BatchFile> files, Settings settings,
                                                              FileStarting starting, FileEnded ended) {
    QList<BatchFileOutcome> outcomes(files.size());
    qsizetype next = 0;
    auto finish = [&](const BatchFileOutcome& outcome) {
        outcomes[next] = outcome;
        if (ended)
            ended(next, outcome);
        ++next;
    };
    // Set when the server or the connection failed a copy, not this computer's side.
    bool remoteFailure = false;
    auto failRest = [&](const QString& message) {
        remoteFailure = true;
        while (next < files.size())
            finish(failed(message));
    };
    if (Text::trimmed(settings.host).isEmpty()) {
        failRest(SSHUploaderError::missingHost().description());
        co_return outcomes;
    }

    const QString target = settings.displayTarget();
    const quint64 epoch = m_epochs.value(target);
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
        requireEpoch(settings, epoch);
    } catch (const UserFacingError& error) {
        setupFailure = error.description();
    }
    if (setupFailure) {
        failRest(*setupFailure);
        co_return outcomes;
    }

    // Once for the whole batch: a single upload does this before every copy.
    if (settings.cleanupDays >= 1) {
        try {
            co_await configureCleanup(dir, settings);
        } catch (const UserFacingError&) {
        }
    }

    // Each file is looked at once: a batch goes through several sessions when one stops.
    QList<bool> readable;
    for (const BatchFile& file : std::as_const(files))
        readable << isReadableFile(file.localPath);
    bool folderMadeAgain = false;
    bool sessionRestarted = false;
    while (next < files.size()) {
        if (m_epochs.value(target) != epoch) {
            failRest(closedMessage);
            break;
        }
        const BatchFile& file = files.at(next);
        if (!readable.at(next)) {
            finish(failed(unreadableMessage(file.localPath)));
            continue;
        }

        // The files from here on that sftp can take, each put under a temporary name and then
        // renamed without replacing (rename -l asks for the server's plain rename, which
        // refuses an existing name; the newer one replaces it). A refused rename must not end
        // the session, so it goes with a leading "-"; sftp then says so on standard error,
        // naming the temporary path.
        QList<QByteArray> groups;
        QStringList temporaries;
        for (qsizetype i = next; !m_noSftpProgram && !m_legacyTargets.contains(target) && i < files.size();
             ++i) {
            if (i > next && !readable.at(i))
                break;
            const QString temporary = joinRemote(dir, temporaryName(files.at(i).filename));
            const auto put = sftpPutLine(files.at(i).localPath, temporary);
            const auto from = sftpQuoted(temporary.toUtf8());
            const auto to = sftpQuoted(joinRemote(dir, files.at(i).filename).toUtf8());
            const QByteArray rename = from && to ? "-rename -l " + *from + ' ' + *to + '\n' : QByteArray();
            if (!put || rename.isEmpty() || rename.size() > longestSftpLine)
                break;
            groups << *put + rename;
            temporaries << temporary;
        }
        if (groups.isEmpty()) {
            if (starting)
                starting(next);
            const BatchFileOutcome copied =
                co_await copyWithScp(file, dir, settings, m_legacyTargets.contains(target));
            remoteFailure = remoteFailure || !copied.uploaded();
            finish(copied);
            continue;
        }

        co_await waitWhileClosing(settings);
        if (m_epochs.value(target) != epoch)
            continue;
        // Held here: closing the shared connection may drop the uploader's own reference.
        const std::shared_ptr<SftpSession> session = sessionFor(settings);
        const qsizetype first = next;
        SftpSession::Progress progress;
        progress.started = [&](qsizetype group) {
            if (starting)
                starting(first + group);
        };
        // A file whose name was taken stays under its temporary name until the session is done
        // with the others, and all such files are then placed with one command. The outcomes
        // after the first of them wait for it, so that they are still told in order.
        // Each held file, and whether its name was refused.
        QList<std::pair<qsizetype, bool>> held;
        progress.done = [&](qsizetype group, const QString& errors) {
            const bool wasRefused = errors.contains(temporaryTag(temporaries.at(group)));
            if (wasRefused || !held.isEmpty())
                held.append({group, wasRefused});
            else
                finish(arrived(joinRemote(dir, files.at(first + group).filename)));
        };
        const SftpSession::Run run = co_await session->send(groups, progress, stallSeconds, copyTimeout);
        if (!held.isEmpty()) {
            QList<Arrival> refused;
            for (const auto& [group, wasRefused] : std::as_const(held)) {
                if (wasRefused)
                    refused.append(Arrival{temporaries.at(group), files.at(first + group).filename});
            }
            QList<BatchFileOutcome> placed;
            if (m_epochs.value(target) == epoch) {
                placed = co_await place(refused, dir, settings);
            } else {
                // Placing them now could reach another server over a new connection.
                for (qsizetype i = 0; i < refused.size(); ++i)
                    placed.append(failed(closedMessage));
            }
            qsizetype nextPlaced = 0;
            for (const auto& [group, wasRefused] : std::as_const(held)) {
                const BatchFileOutcome outcome =
                    wasRefused ? placed.at(nextPlaced++)
                               : arrived(joinRemote(dir, files.at(first + group).filename));
                remoteFailure = remoteFailure || !outcome.uploaded();
                finish(outcome);
            }
        }
        if (run.end == SftpSession::End::completed)
            continue;
        // Whatever the session says, a connection closed meanwhile ends the copies: cleaning
        // up or trying again would reach the target over a new connection.
        if (run.end == SftpSession::End::closed || m_epochs.value(target) != epoch) {
            failRest(closedMessage);
            break;
        }
        if (run.end == SftpSession::End::stalled || run.end == SftpSession::End::timedOut) {
            // The server behind them is the same: the files left would only wait as long.
            failRest(run.end == SftpSession::End::stalled ? stalledMessage
                                                          : mapError(ProcessResult::timedOutStatus, {}));
            break;
        }

        const QString temporary = temporaries.at(next - first);
        if (run.launchFailed) {
            m_noSftpProgram = true;
            continue;
        }
        if (run.commandsStarted == 0) {
            if (run.fresh && run.groupsDone == 0) {
                // The session never got to a command: its login or the service failed. That is
                // not worth a second login with another program.
                if (co_await refusesSftp(run.errors, settings)) {
                    m_legacyTargets.insert(target);
                    continue;
                }
                failRest(mapError(run.exitStatus, run.errors));
                break;
            }
            // A session that had worked went away between files: one new one.
            if (!sessionRestarted) {
                sessionRestarted = true;
                continue;
            }
            failRest(mapError(run.exitStatus, run.errors));
            break;
        }
        if (run.commandsStarted == 1) {
            const QString about = linesAbout(run.errors, temporary);
            // The folder went away (cleaned up, /tmp emptied by a reboot): made again once.
            if (saysFolderMissing(about) && !folderMadeAgain) {
                folderMadeAgain = true;
                try {
                    co_await ensureDir(dir, settings);
                    m_ensuredDirs.insert(key);
                    continue;
                } catch (const UserFacingError& error) {
                    failRest(error.description());
                    break;
                }
            }
            co_await removeRemote(temporary, settings);
            if (!run.errors.contains(temporary)) {
                // About this computer's side of the file alone (it went away meanwhile).
                finish(failed(mapError(run.exitStatus, run.errors)));
                continue;
            }
            // A folder that is full, not writable or gone fails every file after this one too.
            failRest(mapError(run.exitStatus, about));
            break;
        }
        // sftp stopped after the file arrived under its temporary name; its own name may or may
        // not have been given. The file is the one after those this session did, not the one
        // this round began with.
        QList<Arrival> arrivals{Arrival{temporary, files.at(next).filename}};
        const QList<BatchFileOutcome> placed = co_await place(arrivals, dir, settings);
        remoteFailure = remoteFailure || !placed.first().uploaded();
        finish(placed.first());
    }

    if (remoteFailure)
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
