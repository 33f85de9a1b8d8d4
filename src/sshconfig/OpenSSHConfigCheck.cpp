#include "OpenSSHConfigCheck.h"

#include "LocalFolders.h"
#include "SSHConfigDirective.h"
#include "SSHConfigIncludes.h"
#include "SSHConfigLines.h"

#include <QCoroProcess>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>

namespace {

constexpr int startTimeoutMs = 5000;
constexpr int finishTimeoutMs = 10000;

using Verdict = OpenSSHConfigCheck::Verdict;

Verdict notRun(const QString& reason) {
    return {Verdict::Kind::notRun, reason};
}

// ssh's first complaint, with the temporary file's name replaced by the one the user knows.
QString refusalReason(const QString& standardError, const QString& temporaryPath) {
    QString detail;
    for (const QString& line : standardError.split(u'\n', Qt::SkipEmptyParts)) {
        if (!line.contains(QLatin1String("terminating"))) {
            detail = line.trimmed();
            break;
        }
    }
    detail.replace(temporaryPath, QStringLiteral("~/.ssh/config"));
    // Included files are named by ssh with their full path.
    static const QRegularExpression path(QStringLiteral("^(/[^:]*):"));
    const QRegularExpressionMatch match = path.match(detail);
    if (match.hasMatch())
        detail.replace(0, match.capturedLength(1), LocalFolders::displayPath(match.captured(1)));
    if (detail.endsWith(u'.'))
        detail.chop(1);
    return detail;
}

// Options of other OpenSSH builds that this one does not know; the fix is to let it skip them.
QString unknownForeignOption(const QString& reason) {
    static const QRegularExpression option(QStringLiteral("Bad configuration option: (usekeychain)$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = option.match(reason);
    return match.hasMatch() ? QStringLiteral("UseKeychain") : QString();
}

} // namespace

OpenSSHConfigCheck::OpenSSHConfigCheck(QString sshPath)
    : m_sshPath(std::move(sshPath)) {}

QCoro::Task<Verdict> OpenSSHConfigCheck::judge(QString text, QString alias) const {
    if (const QString reason = reasonNotToRun(text); !reason.isEmpty())
        co_return notRun(reason);
    // QCoro's process waits sit out their whole timeout for a program that cannot start.
    if (!QFileInfo(m_sshPath).isExecutable())
        co_return notRun(m_sshPath + QStringLiteral(" could not be started"));
    // QTemporaryFile is created 0600: the text may name keys and servers.
    QTemporaryFile file;
    if (!file.open())
        co_return notRun(QStringLiteral("no temporary file could be written"));
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.flush())
        co_return notRun(QStringLiteral("no temporary file could be written"));

    QProcess ssh;
    ssh.setProgram(m_sshPath);
    ssh.setArguments(
        {QStringLiteral("-G"), QStringLiteral("-F"), file.fileName(), QStringLiteral("--"), alias});
    ssh.setStandardInputFile(QProcess::nullDevice());
    ssh.setStandardOutputFile(QProcess::nullDevice());
    ssh.start();
    if (!co_await qCoro(ssh).waitForStarted(std::chrono::milliseconds(startTimeoutMs)))
        co_return notRun(m_sshPath + QStringLiteral(" could not be started"));
    if (!co_await qCoro(ssh).waitForFinished(std::chrono::milliseconds(finishTimeoutMs))) {
        ssh.kill();
        ssh.waitForFinished();
        co_return notRun(QStringLiteral("ssh -G did not finish in time"));
    }
    if (ssh.exitStatus() == QProcess::NormalExit && ssh.exitCode() == 0)
        co_return Verdict{};
    co_return Verdict{Verdict::Kind::refused,
                      refusalReason(QString::fromUtf8(ssh.readAllStandardError()), file.fileName())};
}

QString OpenSSHConfigCheck::reasonNotToRun(const QString& text) {
    if (hasMatchExec(text))
        return QStringLiteral("~/.ssh/config has a Match exec line, whose command the check would run");
    const SSHConfigIncludes::Result included = SSHConfigIncludes::follow(text);
    for (const SSHConfigIncludes::File& file : included.files) {
        const QString name = LocalFolders::displayPath(file.path);
        if (!file.readable)
            return QStringLiteral("Ferrywick cannot read ") + name + QStringLiteral(", which it includes");
        if (hasMatchExec(file.text))
            return QStringLiteral("the included ") + name +
                   QStringLiteral(" has a Match exec line, whose command the check would run");
    }
    if (!included.complete)
        return QStringLiteral("its Include lines nest too deeply to follow");
    return {};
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

QString OpenSSHConfigCheck::refusedMessage(const QString& reason) {
    QString message = QStringLiteral("OpenSSH would refuse ~/.ssh/config with this change");
    if (!reason.isEmpty())
        message += QStringLiteral(" (") + reason + u')';
    return message + QStringLiteral(", so it was left unchanged.");
}

QString OpenSSHConfigCheck::alreadyRefusedMessage(const QString& reason) {
    QString message = QStringLiteral("OpenSSH already refuses your SSH config as it is");
    if (!reason.isEmpty())
        message += QStringLiteral(" (") + reason + u')';
    message += QStringLiteral(", so Ferrywick changed nothing. ");
    if (const QString option = unknownForeignOption(reason); !option.isEmpty())
        return message + QStringLiteral("Add the line \"IgnoreUnknown ") + option +
               QStringLiteral("\" above that line, then try again.");
    return message + QStringLiteral("Correct or remove that line, then try again.");
}

QString OpenSSHConfigCheck::notRunSentence(const QString& reason) {
    return QStringLiteral("OpenSSH did not check the change: ") + reason + u'.';
}
