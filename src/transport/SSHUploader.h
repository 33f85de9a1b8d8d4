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
    // starting, when given, is told the index of each file as its copy begins.
    using FileStarting = std::function<void(qsizetype index)>;
    QCoro::Task<QList<BatchFileOutcome>> uploadBatch(QList<BatchFile> files, Settings settings,
                                                     FileStarting starting = {});
    // Never throws.
    QCoro::Task<Outcome> testConnection(Settings settings);
    // Never throws.
    QCoro::Task<Outcome> updateCleanupPolicy(Settings settings);
    // Never throws. Ends the target's kept SFTP session first.
    QCoro::Task<> closeMaster(Settings settings);
    // Single uploads go through an SFTP session kept open between copies (on by default);
    // without it each copy is one scp.
    void setKeepsSessions(bool keeps) { m_keepsSessions = keeps; }
    // For a host entry that changed: the next connection may reach another server or account.
    void forgetCachedHome(const Settings& settings) { m_cachedHome.remove(settings.displayTarget()); }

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
    QCoro::Task<> scp(QString localPath, QString remotePath, Settings settings);
    static QString normalizeRemotePath(const QString& path);
    static QString joinRemote(const QString& folder, const QString& name);
    static QString shellQuote(const QString& text);
    // One sftp batch line that puts localPath at remotePath, both taken literally; none when
    // the paths cannot be written on one line.
    static std::optional<QByteArray> sftpPutLine(const QString& localPath, const QString& remotePath);

    // Failure messages.
    static QString mapError(int status, const QString& output);
    // Whether a failed copy's output says the server lacks the SFTP service.
    static bool isLegacyProtocolHint(const QString& output);
    // Whether sftp's output, before it ran any command, says the SFTP service was refused.
    static bool isSftpRefusal(const QString& output);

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
    const QString& sftpPath() const { return m_sftpPath; }
    const QHash<QString, QString>& cachedHome() const { return m_cachedHome; }
    const QSet<QString>& ensuredDirs() const { return m_ensuredDirs; }

private:
    // ssh with the base options, the destination, "--" and the remote command words.
    QCoro::Task<ProcessResult> runRemote(Settings settings, QStringList remoteCommand, double timeoutSeconds);
    // Fails with the table message unless the command exited with 0.
    static void requireSuccess(const ProcessResult& result);
    static QString ensuredKey(const Settings& settings, const QString& dir);
    // scp with the legacy protocol only, for a server already known to refuse SFTP.
    QCoro::Task<> scpLegacy(QString localPath, QString remotePath, Settings settings);
    // One single-file copy, its failure turned into an outcome.
    QCoro::Task<BatchFileOutcome> copyOne(BatchFile file, QString remotePath, Settings settings, bool legacy);
    QCoro::Task<> waitWhileClosing(Settings settings);
    // One file to remotePath: through the target's kept session where it can, else scp.
    QCoro::Task<> copy(QString localPath, QString remotePath, Settings settings);
    std::shared_ptr<SftpSession> sessionFor(const Settings& settings);

    QString m_sshPath;
    QString m_scpPath;
    QString m_sftpPath;
    QHash<QString, QString> m_cachedHome;
    QSet<QString> m_ensuredDirs;
    // Targets whose shared connection is being closed.
    QSet<QString> m_closing;
    bool m_keepsSessions = true;
    struct KeptSession {
        QString target; // displayTarget()
        std::shared_ptr<SftpSession> session;
    };
    // By the whole sftp command line: another port or user is another session.
    QHash<QString, KeptSession> m_sessions;
};
