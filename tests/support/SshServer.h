#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// A real OpenSSH server on 127.0.0.1 for tests, with everything it needs in a temporary
// folder: host key, client keys, authorized keys, an ssh_config naming it, and ssh/scp
// wrappers that use that config. When the tests run as root, sessions log in as a dedicated
// account (created on first use) so root's own home and crontab are never touched; otherwise
// they log in as the current user. Either way the sessions' HOME is a fresh folder.
class SshServer {
public:
    struct Options {
        // Without the SFTP subsystem, copies only work with scp's legacy protocol (-O).
        bool sftp = true;
        // Shown to every client before it logs in (sshd's Banner).
        QByteArray banner;
        // Sessions get a PATH of the usual tools without crontab.
        bool withoutCrontab = false;
        // When set, a program with this text stands first on the sessions' PATH as crontab, in
        // front of the usual tools: for crontabs that say things Debian's does not.
        QByteArray crontabStandIn;
        // Further aliases of this server in the wrappers' config, with the accepted key, for
        // tests that name a host the way a user would ("loopback") rather than hostAlias().
        QStringList extraAliases;

        bool operator==(const Options&) const = default;
    };

    struct RemoteResult {
        int status = -1;
        QByteArray standardOutput;
        QByteArray standardError;

        bool operator==(const RemoteResult&) const = default;
    };

    static inline const QString dedicatedAccount = QStringLiteral("ferrywick-test");

    SshServer() = default;
    ~SshServer();
    SshServer(const SshServer&) = delete;
    SshServer& operator=(const SshServer&) = delete;

    // Returns false with errorString() set when the server could not be brought up.
    bool start(Options options);
    bool start() { return start(Options()); }
    // stop() ends the server and every session; resume() brings the same server back on
    // the same port with the same keys, as after a reboot of the server.
    void stop();
    bool resume();
    // Sends a signal to every session process (not the listener): SIGKILL drops shared
    // connections, SIGSTOP freezes them as a suspended network would.
    void signalSessions(int signal) const;
    // Sends a signal to the listening server alone: under SIGSTOP new connections wait for the
    // server's greeting, as with a server slow to answer, until SIGCONT.
    void signalListener(int signal) const;
    // Sends a signal to the file-transfer processes of the sessions alone: under SIGSTOP the
    // connections still answer keep-alives while every copy through them waits, as with a
    // hung home folder on the server.
    void signalFileTransfers(int signal) const;
    // What sshd logged so far.
    QByteArray serverLog() const;
    QString errorString() const { return m_error; }

    int port() const { return m_port; }
    // Unique per server, so that two servers never share an OpenSSH control socket.
    QString hostAlias() const { return QStringLiteral("ferrywick-test-%1").arg(m_port); }
    // The same server reached with a key it does not accept.
    QString unauthorizedHostAlias() const { return hostAlias() + QStringLiteral("-unauthorized"); }
    QString configPath() const;
    QString sshWrapper() const;
    QString scpWrapper() const;
    // Beside the scp wrapper, where SSHUploader looks for sftp.
    QString sftpWrapper() const;
    // The key the server accepts, and the file of host keys the wrappers record.
    QString clientKeyPath() const { return m_dir.filePath(QStringLiteral("client_key")); }
    QString knownHostsPath() const { return m_dir.filePath(QStringLiteral("known_hosts")); }
    // The HOME of the server's sessions, on this machine's file system.
    QString remoteHome() const;
    QString remoteUser() const { return m_user; }
    bool usesDedicatedAccount() const { return m_dedicated; }

    // Every program the wrappers started, oldest first: the program name, then its arguments.
    QList<QStringList> invocations() const;
    void clearInvocations();

    // Runs a shell command line on the server as the session user, without going through
    // the wrappers (so it is not counted) and without connection sharing. Blocks.
    RemoteResult runRemote(const QString& command, const QByteArray& input = {}) const;

private:
    bool fail(const QString& message);
    bool ensureAccount();
    bool generateKey(const QString& path);
    bool writeFile(const QString& path, const QByteArray& content, int mode = 0644);
    bool writeServerConfig(const Options& options);
    bool writeClientFiles();
    bool makeToolFolderWithoutCrontab(const QString& folder);
    bool waitUntilAccepting();
    bool launch();
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    QString m_user;
    bool m_dedicated = false;
    int m_port = 0;
    QStringList m_extraAliases;
    std::unique_ptr<QProcess> m_sshd;
    qint64 m_pid = 0;
    QString m_error;
};
