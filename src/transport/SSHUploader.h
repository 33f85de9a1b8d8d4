#pragma once

#include "BatchFile.h"
#include "BatchFileOutcome.h"
#include "CleanupOutcome.h"
#include "Outcome.h"
#include "ProcessLaunchError.h"
#include "ProcessResult.h"
#include "SSHUploaderError.h"
#include "Settings.h"
#include "SftpSession.h"
#include "UploadResult.h"

#include <QCoroTask>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// All traffic with the server: runs the system's ssh and scp as child processes over one
// shared connection per target. Lives on the main thread; each operation gives the thread up
// only while it waits for a child, so every cache update happens between two waits.
class SSHUploader {
public:
    static constexpr double remoteCommandTimeout = 20;
    static constexpr double copyTimeout = 120;
    static constexpr double closeMasterTimeout = 5;
    static constexpr double killGraceSeconds = 2;
    // A copy that moves no byte for this long is stalled, however alive its connection looks.
    static constexpr double stallSeconds = 12;

    // sftp is looked for beside scp unless given: OpenSSH installs the two together.
    explicit SSHUploader(QString sshPath = QStringLiteral("/usr/bin/ssh"),
                         QString scpPath = QStringLiteral("/usr/bin/scp"), QString sftpPath = {});
    SSHUploader(const SSHUploader&) = delete;
    SSHUploader& operator=(const SSHUploader&) = delete;

    // Throws SSHUploaderError or ProcessLaunchError.
    QCoro::Task<UploadResult> upload(QString localPath, QString filename, Settings settings);
    // Never throws. Sends the files through one SFTP session over the shared connection and
    // returns one outcome per file, in order; each outcome is what upload() of that file alone
    // would have given. Servers without SFTP get the files one by one.
    // starting, when given, is told the index of each file as its copy begins; ended, of each
    // file with its outcome as soon as that is known.
    // No file replaces one already on the server: a taken name gets a number ("shot-2.png"),
    // and the outcome's result says where the file went.
    using FileStarting = std::function<void(qsizetype index)>;
    using FileEnded = std::function<void(qsizetype index, const BatchFileOutcome& outcome)>;
    QCoro::Task<QList<BatchFileOutcome>> uploadBatch(QList<BatchFile> files, Settings settings,
                                                     FileStarting starting = {}, FileEnded ended = {});
    // Never throws.
    QCoro::Task<Outcome> testConnection(Settings settings);
    // Never throws.
    QCoro::Task<Outcome> updateCleanupPolicy(Settings settings);
    // Never throws. Ends the target's kept SFTP session first; a copy to that target under way
    // then fails rather than going on over a new connection, which may reach another server.
    QCoro::Task<> closeMaster(Settings settings);
    // For a host entry that changed: the next connection may reach another server or account.
    void forgetCachedHome(const Settings& settings) {
        m_cachedHome.remove(settings.displayTarget());
        m_resolvedTargets.remove(settings.displayTarget());
    }
    // Never throws. What OpenSSH makes of the target ("user@hostname:port", from ssh -G), so
    // that an image kept for later goes only to the server it was meant for; empty when ssh
    // cannot tell. Asked once per target until the host entry changes.
    QCoro::Task<QString> resolvedTarget(Settings settings);

    // Throws ProcessLaunchError when the program cannot be started; any exit status is a result.
    // input, when not empty, is the child's whole standard input.
    // output, when given, also gets the child's standard output as it arrives.
    static QCoro::Task<ProcessResult> run(QString executable, QStringList arguments, double timeoutSeconds,
                                          QByteArray input = {},
                                          std::function<void(const QByteArray&)> output = {});

    // Command lines.
    static QStringList sshBaseArgs(const Settings& settings);
    static QStringList scpBaseArgs(const Settings& settings);
    static QStringList controlArgs(const Settings& settings);
    static std::optional<QString> controlPath(const Settings& settings);
    // The "-o" value naming that socket, or none when OpenSSH could not use the path.
    static std::optional<QString> controlPathOption(const QString& path);
    static std::optional<QString> controlSocketDirectory();
    static QString combinedOutput(const ProcessResult& result);
    // Throws SSHUploaderError when the host or user name would be read by ssh as an option.
    static void requireSafeTarget(const Settings& settings);

    // Remote folder and copy. These throw SSHUploaderError or ProcessLaunchError.
    QCoro::Task<QString> resolveRemoteDir(Settings settings);
    // The session's $HOME on the server, asked once per target.
    QCoro::Task<QString> remoteHome(Settings settings);
    QCoro::Task<> ensureDir(QString dir, Settings settings);
    static QString normalizeRemotePath(const QString& path);
    static QString joinRemote(const QString& folder, const QString& name);
    static QString shellQuote(const QString& text);
    // One sftp batch line that puts localPath at remotePath, both taken literally; none when
    // the paths cannot be written on one line.
    static std::optional<QByteArray> sftpPutLine(const QString& localPath, const QString& remotePath);

    // Failure messages.
    static QString mapError(int status, const QString& output);
    static inline const QString stalledMessage =
        QStringLiteral("The server stopped answering during the upload. Try again in a moment.");
    static inline const QString closedMessage =
        QStringLiteral("The connection was closed before the upload finished. Nothing was replaced.");
    static QString unreadableMessage(const QString& localPath);
    static inline const QString noFreeNameMessage =
        QStringLiteral("The server already has files of that name; none was replaced.");

    // Remote cleanup job. The tasks throw SSHUploaderError or ProcessLaunchError. Neither
    // installs nor runs the job for the home folder itself or "/": it deletes every old image
    // directly in its folder, and there those are the user's own.
    QCoro::Task<CleanupOutcome> configureCleanup(QString remoteDir, Settings settings);
    QCoro::Task<> runCleanupOnce(QString remoteDir, Settings settings);
    QCoro::Task<> requireOwnCleanupFolder(QString remoteDir, Settings settings);
    static QString cleanupMarker(const Settings& settings, const QString& remoteDir);
    static QString installCleanupCommand(const QString& remoteDir, const QString& scriptPath, int days,
                                         const QString& marker);
    static QString removeCleanupCommand(const QString& scriptPath, const QString& marker);

    const QString& sshPath() const { return m_sshPath; }
    const QString& scpPath() const { return m_scpPath; }
    const QHash<QString, QString>& cachedHome() const { return m_cachedHome; }
    const QSet<QString>& ensuredDirs() const { return m_ensuredDirs; }

private:
    // ssh with the base options, the destination, "--" and the remote command words.
    QCoro::Task<ProcessResult> runRemote(Settings settings, QStringList remoteCommand, double timeoutSeconds);
    // Fails with the table message unless the command exited with 0.
    static void requireSuccess(const ProcessResult& result);
    static QString ensuredKey(const Settings& settings, const QString& dir);
    QCoro::Task<> waitWhileClosing(Settings settings);
    // Fails with closedMessage when the target's connection was closed since epoch.
    void requireEpoch(const Settings& settings, quint64 epoch) const;
    // The kept session of the target, or a session of its own when that one is busy.
    std::shared_ptr<SftpSession> sessionFor(const Settings& settings);
    // One file with scp to a temporary name in dir, then placed: for a server without SFTP
    // (legacy) or a path sftp cannot take on one line.
    QCoro::Task<BatchFileOutcome> copyWithScp(BatchFile file, QString dir, Settings settings, bool legacy);
    // A file in dir under a temporary name, and the name it should bear.
    struct Arrival {
        QString temporaryPath;
        QString wanted;
    };
    // Gives each file the first free name of its candidates (wanted itself, then numbered)
    // without replacing anything, all with one remote command; removes a file for which none is
    // free. One outcome per file, in order.
    QCoro::Task<QList<BatchFileOutcome>> place(QList<Arrival> arrivals, QString dir, Settings settings);
    // Best effort: what a failed copy left under its temporary name goes.
    QCoro::Task<> removeRemote(QString remotePath, Settings settings);
    // Whether the server refuses the SFTP service: decided only by its own words, asked once
    // more without the shared connection (whose master alone hears them) when sftp's own
    // output leaves it open.
    QCoro::Task<bool> refusesSftp(QString sessionErrors, Settings settings);

    QString m_sshPath;
    QString m_scpPath;
    QString m_sftpPath;
    QHash<QString, QString> m_cachedHome;
    QSet<QString> m_ensuredDirs;
    // Targets whose shared connection is being closed.
    QSet<QString> m_closing;
    // Per target, how often its shared connection was closed.
    QHash<QString, quint64> m_epochs;
    QHash<QString, QString> m_resolvedTargets;
    // sftp could not be started here; scp alone still does the job.
    bool m_noSftpProgram = false;
    // Targets whose server refused the SFTP service.
    QSet<QString> m_legacyTargets;
    struct KeptSession {
        QString target; // displayTarget()
        std::shared_ptr<SftpSession> session;
    };
    // By the whole sftp command line: another port or user is another session.
    QHash<QString, KeptSession> m_sessions;
};
