#include "OpenSSHConfigCheck.h"

#include "SSHConfigDirective.h"
#include "SSHConfigLines.h"

#include <QProcess>
#include <QTemporaryFile>

namespace {

constexpr int startTimeoutMs = 5000;
constexpr int finishTimeoutMs = 10000;

} // namespace

OpenSSHConfigCheck::OpenSSHConfigCheck(QString sshPath)
    : m_sshPath(std::move(sshPath)) {}

std::optional<QString> OpenSSHConfigCheck::rejection(const QString& text, const QString& alias) const {
    if (hasMatchExec(text))
        return std::nullopt;
    // QTemporaryFile is created 0600: the text may name keys and servers.
    QTemporaryFile file;
    if (!file.open())
        return std::nullopt;
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.flush())
        return std::nullopt;

    QProcess ssh;
    ssh.setProgram(m_sshPath);
    ssh.setArguments(
        {QStringLiteral("-G"), QStringLiteral("-F"), file.fileName(), QStringLiteral("--"), alias});
    ssh.setStandardInputFile(QProcess::nullDevice());
    ssh.setStandardOutputFile(QProcess::nullDevice());
    ssh.start();
    if (!ssh.waitForStarted(startTimeoutMs))
        return std::nullopt;
    if (!ssh.waitForFinished(finishTimeoutMs)) {
        ssh.kill();
        ssh.waitForFinished();
        return std::nullopt;
    }
    if (ssh.exitStatus() == QProcess::NormalExit && ssh.exitCode() == 0)
        return std::nullopt;

    QString detail;
    for (const QString& line :
         QString::fromUtf8(ssh.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts)) {
        if (!line.contains(QLatin1String("terminating"))) {
            detail = line.trimmed();
            break;
        }
    }
    detail.replace(file.fileName(), QStringLiteral("~/.ssh/config"));
    if (detail.endsWith(u'.'))
        detail.chop(1);
    QString message = QStringLiteral("OpenSSH would refuse ~/.ssh/config with this change");
    if (!detail.isEmpty())
        message += QStringLiteral(" (") + detail + u')';
    return message + QStringLiteral(", so it was left unchanged.");
}

bool OpenSSHConfigCheck::hasMatchExec(const QString& text) {
    for (const QString& line : SSHConfigLines::split(text).lines) {
        const SSHConfigDirective directive = SSHConfigDirective::parse(line);
        if (directive.keyword != QLatin1String("match"))
            continue;
        for (const QString& word : directive.arguments) {
            const QString criterion = word.toLower();
            if (criterion == QLatin1String("exec") || criterion == QLatin1String("!exec"))
                return true;
        }
    }
    return false;
}
