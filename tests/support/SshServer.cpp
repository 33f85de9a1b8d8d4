#include "SshServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <pwd.h>
#include <shadow.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int processLimitMs = 60000;

// Runs a helper program to its end; true when it exited with 0.
bool runTool(const QString& program, const QStringList& arguments, QString* output = nullptr) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool ok = process.waitForFinished(processLimitMs) && process.exitStatus() == QProcess::NormalExit &&
                    process.exitCode() == 0;
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return ok;
}

int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

bool accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// The session processes sshd forked for open connections, which outlive the listener.
QList<qint64> childrenOf(qint64 parent) {
    QList<qint64> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // The command name in parentheses may itself hold spaces; the fields after it do not.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toLongLong() == parent)
            children << pid;
    }
    return children;
}

// Deepest first, so that every process is reaped by its own parent.
QList<qint64> descendantsOf(qint64 parent) {
    QList<qint64> result;
    const QList<qint64> children = childrenOf(parent);
    for (const qint64 child : children)
        result << descendantsOf(child) << child;
    return result;
}

bool isGone(qint64 pid) {
    return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

QString shellQuoted(const QString& text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\"'\"'"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

SshServer::~SshServer() {
    stop();
}

bool SshServer::fail(const QString& message) {
    m_error = message;
    QFile log(path(QStringLiteral("sshd.log")));
    if (log.open(QIODevice::ReadOnly))
        m_error += QStringLiteral("\nsshd log:\n") + QString::fromLocal8Bit(log.readAll().right(4000));
    stop();
    return false;
}

bool SshServer::start(Options options) {
    if (m_sshd)
        return fail(QStringLiteral("The server is already running."));
    if (!m_dir.isValid())
        return fail(QStringLiteral("No temporary folder: ") + m_dir.errorString());

    m_dedicated = ::geteuid() == 0;
    if (m_dedicated) {
        if (!ensureAccount())
            return false;
        m_user = dedicatedAccount;
        // The session user must reach its HOME and sshd reads the authorized keys as that user.
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
        // sshd refuses to start as root without its privilege-separation folder.
        ::mkdir("/run/sshd", 0755);
    } else {
        const passwd* self = ::getpwuid(::geteuid());
        if (!self)
            return fail(QStringLiteral("Cannot find the current user."));
        m_user = QString::fromLocal8Bit(self->pw_name);
    }

    if (!QDir().mkpath(path(QStringLiteral("calls"))) || !QDir().mkpath(remoteHome()))
        return fail(QStringLiteral("Cannot create the fixture folders."));
    if (m_dedicated) {
        const passwd* account = ::getpwnam(dedicatedAccount.toLocal8Bit().constData());
        if (!account ||
            ::chown(QFile::encodeName(remoteHome()).constData(), account->pw_uid, account->pw_gid) != 0)
            return fail(QStringLiteral("Cannot hand the session home to the test account."));
    }

    for (const QString& key :
         {QStringLiteral("host_key"), QStringLiteral("client_key"), QStringLiteral("unauthorized_key")}) {
        if (!generateKey(path(key)))
            return false;
    }

    QFile publicKey(path(QStringLiteral("client_key.pub")));
    if (!publicKey.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Cannot read the client key."));
    // A fresh HOME keeps the server from reading the real account's shell start-up files.
    QByteArray keyOptions = "environment=\"HOME=" + QFile::encodeName(remoteHome()) + "\"";
    if (options.withoutCrontab) {
        const QString tools = path(QStringLiteral("tools"));
        if (!makeToolFolderWithoutCrontab(tools))
            return false;
        keyOptions += ",environment=\"PATH=" + QFile::encodeName(tools) + "\"";
    }
    if (!options.crontabStandIn.isEmpty()) {
        if (options.withoutCrontab)
            return fail(QStringLiteral("A crontab stand-in on a PATH without crontab is a contradiction."));
        const QString standIns = path(QStringLiteral("stand-ins"));
        if (!QDir().mkpath(standIns) ||
            !writeFile(standIns + QStringLiteral("/crontab"), options.crontabStandIn, 0755))
            return fail(QStringLiteral("Cannot write the crontab stand-in."));
        keyOptions +=
            ",environment=\"PATH=" + QFile::encodeName(standIns) + ":/usr/local/bin:/usr/bin:/bin\"";
    }
    if (!writeFile(path(QStringLiteral("authorized_keys")),
                   keyOptions + ' ' + publicKey.readAll().trimmed() + '\n'))
        return false;

    m_extraAliases = options.extraAliases;
    m_port = freePort();
    if (!m_port)
        return fail(QStringLiteral("No free port on 127.0.0.1."));
    if (!writeServerConfig(options) || !writeClientFiles())
        return false;
    return launch();
}

bool SshServer::resume() {
    if (m_sshd)
        return fail(QStringLiteral("The server is already running."));
    if (!m_port)
        return fail(QStringLiteral("The server was never started."));
    return launch();
}

void SshServer::signalSessions(int signal) const {
    if (m_pid == 0)
        return;
    for (const qint64 session : descendantsOf(m_pid))
        ::kill(pid_t(session), signal);
}

void SshServer::signalFileTransfers(int signal) const {
    if (m_pid == 0)
        return;
    for (const qint64 session : descendantsOf(m_pid)) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(session));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains("sftp"))
            ::kill(pid_t(session), signal);
    }
}

QByteArray SshServer::serverLog() const {
    QFile log(path(QStringLiteral("sshd.log")));
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

void SshServer::signalListener(int signal) const {
    if (m_pid != 0)
        ::kill(pid_t(m_pid), signal);
}

bool SshServer::launch() {
    m_sshd = std::make_unique<QProcess>();
    m_sshd->setProgram(QStringLiteral("/usr/sbin/sshd"));
    m_sshd->setArguments({QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"),
                          path(QStringLiteral("sshd_config"))});
    m_sshd->setStandardOutputFile(QProcess::nullDevice());
    m_sshd->setStandardErrorFile(path(QStringLiteral("sshd.log")));
    // A test program that crashes takes its server with it.
    m_sshd->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_sshd->start();
    if (!m_sshd->waitForStarted(processLimitMs))
        return fail(QStringLiteral("Cannot start /usr/sbin/sshd: ") + m_sshd->errorString());
    m_pid = m_sshd->processId();
    return waitUntilAccepting();
}

void SshServer::stop() {
    if (!m_sshd)
        return;
    if (m_pid > 0) {
        // Sessions first and deepest first, while their parents still live to reap them:
        // orphans would stay zombies in containers whose first process reaps nobody. Exiting
        // servers also still write to the temporary folder, which is removed right after this.
        const QList<qint64> sessions = descendantsOf(m_pid);
        for (const qint64 session : sessions) {
            ::kill(pid_t(session), SIGTERM);
            // Gone once its parent has reaped it; a process that will not go is left behind.
            const QDeadlineTimer deadline(2000);
            while (!isGone(session) && !deadline.hasExpired())
                QThread::msleep(5);
        }
        ::kill(pid_t(m_pid), SIGTERM);
    }
    m_pid = 0;
    m_sshd->waitForFinished(10000);
    m_sshd.reset();
}

bool SshServer::ensureAccount() {
    const QByteArray name = dedicatedAccount.toLocal8Bit();
    const QString home = QStringLiteral("/var/tmp/") + dedicatedAccount;
    if (!::getpwnam(name.constData())) {
        QString output;
        const QStringList arguments{
            QStringLiteral("--create-home"), QStringLiteral("--home-dir"), home,
            QStringLiteral("--shell"),       QStringLiteral("/bin/sh"),    dedicatedAccount};
        // Another test program may have created it meanwhile; the account is all that counts.
        if (!runTool(QStringLiteral("/usr/sbin/useradd"), arguments, &output) &&
            !::getpwnam(name.constData()))
            return fail(QStringLiteral("useradd failed: ") + output);
    }
    // Without PAM, sshd turns away accounts whose password is locked ("!"), as useradd leaves it.
    const spwd* shadow = ::getspnam(name.constData());
    if (shadow && shadow->sp_pwdp && shadow->sp_pwdp[0] == '!') {
        QString output;
        const QStringList arguments{QStringLiteral("--password"), QStringLiteral("*"), dedicatedAccount};
        if (!runTool(QStringLiteral("/usr/sbin/usermod"), arguments, &output))
            return fail(QStringLiteral("usermod failed: ") + output);
    }
    // sshd changes into the account's home folder; a missing one adds a warning to every output.
    const passwd* account = ::getpwnam(name.constData());
    if (!account)
        return fail(QStringLiteral("The test account does not exist."));
    const QByteArray accountHome = account->pw_dir;
    if (!QFileInfo(QString::fromLocal8Bit(accountHome)).isDir()) {
        if (::mkdir(accountHome.constData(), 0755) != 0 ||
            ::chown(accountHome.constData(), account->pw_uid, account->pw_gid) != 0)
            return fail(QStringLiteral("Cannot create the test account's home folder."));
    }
    return true;
}

bool SshServer::generateKey(const QString& keyPath) {
    QString output;
    const QStringList arguments{QStringLiteral("-q"),
                                QStringLiteral("-t"),
                                QStringLiteral("ed25519"),
                                QStringLiteral("-N"),
                                QString(),
                                QStringLiteral("-C"),
                                QStringLiteral("ferrywick-test"),
                                QStringLiteral("-f"),
                                keyPath};
    if (!runTool(QStringLiteral("/usr/bin/ssh-keygen"), arguments, &output))
        return fail(QStringLiteral("ssh-keygen failed: ") + output);
    return true;
}

bool SshServer::writeFile(const QString& filePath, const QByteArray& content, int mode) {
    QFile file(filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size()) {
        return fail(QStringLiteral("Cannot write ") + filePath);
    }
    file.close();
    ::chmod(QFile::encodeName(filePath).constData(), mode_t(mode));
    return true;
}

bool SshServer::writeServerConfig(const Options& options) {
    QStringList lines{
        QStringLiteral("Port %1").arg(m_port),
        QStringLiteral("ListenAddress 127.0.0.1"),
        QStringLiteral("HostKey ") + path(QStringLiteral("host_key")),
        QStringLiteral("PidFile ") + path(QStringLiteral("sshd.pid")),
        QStringLiteral("AuthorizedKeysFile ") + path(QStringLiteral("authorized_keys")),
        // The fixed key file above would admit any account; only the session user may log in.
        QStringLiteral("AllowUsers ") + m_user,
        QStringLiteral("PermitRootLogin no"),
        QStringLiteral("UsePAM no"),
        QStringLiteral("StrictModes no"),
        QStringLiteral("PermitUserEnvironment yes"),
        QStringLiteral("PubkeyAuthentication yes"),
        QStringLiteral("PasswordAuthentication no"),
        QStringLiteral("KbdInteractiveAuthentication no"),
        QStringLiteral("PrintMotd no"),
        QStringLiteral("PrintLastLog no"),
        QStringLiteral("MaxStartups 100"),
        QStringLiteral("MaxSessions 100"),
    };
    if (options.sftp)
        lines << QStringLiteral("Subsystem sftp internal-sftp");
    if (!options.banner.isEmpty()) {
        if (!writeFile(path(QStringLiteral("banner")), options.banner))
            return false;
        lines << QStringLiteral("Banner ") + path(QStringLiteral("banner"));
    }
    return writeFile(path(QStringLiteral("sshd_config")), lines.join(QLatin1Char('\n')).toUtf8() + '\n');
}

bool SshServer::writeClientFiles() {
    auto hostBlock = [&](const QString& alias, const QString& key) {
        return QStringList{
            QStringLiteral("Host ") + alias,
            QStringLiteral("  HostName 127.0.0.1"),
            QStringLiteral("  Port %1").arg(m_port),
            QStringLiteral("  User ") + m_user,
            QStringLiteral("  IdentityFile ") + path(key),
            QStringLiteral("  IdentitiesOnly yes"),
            QStringLiteral("  IdentityAgent none"),
        };
    };
    QStringList config = hostBlock(hostAlias(), QStringLiteral("client_key"));
    for (const QString& alias : m_extraAliases)
        config << hostBlock(alias, QStringLiteral("client_key"));
    config << hostBlock(unauthorizedHostAlias(), QStringLiteral("unauthorized_key"));
    config << QStringLiteral("Host *")
           << QStringLiteral("  UserKnownHostsFile ") + path(QStringLiteral("known_hosts"))
           << QStringLiteral("  GlobalKnownHostsFile /dev/null")
           << QStringLiteral("  StrictHostKeyChecking accept-new")
           << QStringLiteral("  PasswordAuthentication no")
           << QStringLiteral("  KbdInteractiveAuthentication no");
    if (!writeFile(configPath(), config.join(QLatin1Char('\n')).toUtf8() + '\n', 0600))
        return false;

    auto wrapper = [&](const QString& program) {
        const QString calls = shellQuoted(path(QStringLiteral("calls")));
        return QStringLiteral("#!/bin/sh\n"
                              "printf '%s\\0' %1 \"$@\" > %2/\"$(date +%s%N)-$$\"\n"
                              "exec /usr/bin/%1 -F %3 \"$@\"\n")
            .arg(program, calls, shellQuoted(configPath()))
            .toUtf8();
    };
    return writeFile(sshWrapper(), wrapper(QStringLiteral("ssh")), 0755) &&
           writeFile(scpWrapper(), wrapper(QStringLiteral("scp")), 0755) &&
           writeFile(sftpWrapper(), wrapper(QStringLiteral("sftp")), 0755);
}

bool SshServer::makeToolFolderWithoutCrontab(const QString& folder) {
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("Cannot create ") + folder);
    const QStringList tools{"sh",     "mkdir", "cat",   "chmod",  "find", "awk",   "sed",  "rm",
                            "printf", "true",  "false", "ls",     "env",  "touch", "mv",   "cp",
                            "id",     "test",  "scp",   "date",   "grep", "head",  "tail", "tr",
                            "stat",   "wc",    "sort",  "mktemp", "cmp"};
    for (const QString& tool : tools) {
        const QString target = QStringLiteral("/usr/bin/") + tool;
        if (QFileInfo::exists(target) && !QFile::link(target, folder + QLatin1Char('/') + tool))
            return fail(QStringLiteral("Cannot link ") + tool);
    }
    return true;
}

bool SshServer::waitUntilAccepting() {
    const QDeadlineTimer deadline(30000);
    while (!accepts(m_port)) {
        if (m_sshd->state() == QProcess::NotRunning || deadline.hasExpired())
            return fail(QStringLiteral("sshd did not start accepting on port %1.").arg(m_port));
        QTest::qWait(20);
    }
    return true;
}

QString SshServer::configPath() const {
    return path(QStringLiteral("ssh_config"));
}
QString SshServer::sshWrapper() const {
    return path(QStringLiteral("ssh"));
}
QString SshServer::scpWrapper() const {
    return path(QStringLiteral("scp"));
}
QString SshServer::sftpWrapper() const {
    return path(QStringLiteral("sftp"));
}
QString SshServer::remoteHome() const {
    return path(QStringLiteral("home"));
}

QList<QStringList> SshServer::invocations() const {
    QList<QStringList> result;
    QDir calls(path(QStringLiteral("calls")));
    const QStringList names = calls.entryList(QDir::Files, QDir::Name);
    for (const QString& name : names) {
        QFile file(calls.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QStringList arguments;
        const QList<QByteArray> pieces = file.readAll().split('\0');
        // Every argument ends in a NUL, so the last piece is the empty rest after it.
        for (qsizetype i = 0; i + 1 < pieces.size(); ++i)
            arguments << QString::fromUtf8(pieces.at(i));
        result << arguments;
    }
    return result;
}

void SshServer::clearInvocations() {
    QDir calls(path(QStringLiteral("calls")));
    const QStringList names = calls.entryList(QDir::Files);
    for (const QString& name : names)
        calls.remove(name);
}

SshServer::RemoteResult SshServer::runRemote(const QString& command, const QByteArray& input) const {
    QProcess ssh;
    ssh.start(QStringLiteral("/usr/bin/ssh"),
              {QStringLiteral("-F"), configPath(), QStringLiteral("-o"), QStringLiteral("ControlPath=none"),
               QStringLiteral("-o"), QStringLiteral("BatchMode=yes"), hostAlias(), QStringLiteral("--"),
               command});
    ssh.write(input);
    ssh.closeWriteChannel();
    RemoteResult result;
    if (!ssh.waitForFinished(processLimitMs))
        return result;
    result.status = ssh.exitStatus() == QProcess::NormalExit ? ssh.exitCode() : -1;
    result.standardOutput = ssh.readAllStandardOutput();
    result.standardError = ssh.readAllStandardError();
    return result;
}
