#include "SSHUploader.h"

#include "Text.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

const QString scriptName = QStringLiteral(".ferrywick-cleanup.sh");
const QString cronMissingSignal = QStringLiteral("FERRYWICK_CRON_MISSING");
constexpr int maximumDays = 3650;
constexpr qsizetype markerLength = 80;

QString beginLine(const QString& marker) {
    return QStringLiteral("# Ferrywick cleanup begin ") + marker;
}
QString endLine(const QString& marker) {
    return QStringLiteral("# Ferrywick cleanup end ") + marker;
}

QString filterLine(const QString& marker) {
    return QStringLiteral("  filtered=\"$(printf '%s\\n' \"$existing\" | awk -v begin=") +
           SSHUploader::shellQuote(beginLine(marker)) + QStringLiteral(" -v end=") +
           SSHUploader::shellQuote(endLine(marker)) +
           QStringLiteral(" 'BEGIN{skip=0} $0==begin{skip=1; next} $0==end{skip=0; next} skip==0{print}')\"");
}

// Writes the crontab line. Inside the double quotes the remote shell would still expand "$",
// "`" and "\" of the path, and cron turns "%" into a line break, so such paths get a form that
// passes them through unchanged.
QString scheduleLine(const QString& quotedScript) {
    const QString suffix = QStringLiteral(" >/dev/null 2>&1");
    static const QString doubleQuoteSpecials = QStringLiteral("$`\\\"%");
    const bool plain = std::none_of(quotedScript.begin(), quotedScript.end(),
                                    [](QChar c) { return doubleQuoteSpecials.contains(c); });
    if (plain)
        return QStringLiteral("    printf '%s\\n' \"17 3 * * * /bin/sh ") + quotedScript + suffix +
               QLatin1Char('"');
    QString cronSafe = quotedScript;
    cronSafe.replace(QLatin1Char('%'), QLatin1String("\\%"));
    return QStringLiteral("    printf '%s\\n' ") +
           SSHUploader::shellQuote(QStringLiteral("17 3 * * * /bin/sh ") + cronSafe + suffix);
}

QString firstCharacters(const QString& text, qsizetype count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype taken = 0; taken < count; ++taken) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return text;
        end = next;
    }
    return text.left(end);
}

} // namespace

QString SSHUploader::cleanupMarker(const Settings& settings, const QString& remoteDir) {
    const QString mapped = Text::mapCharacters(settings.displayTarget() + QLatin1Char('-') + remoteDir,
                                               QStringLiteral("-_"), QLatin1Char('-'));
    return firstCharacters(mapped, markerLength);
}

QString SSHUploader::installCleanupCommand(const QString& remoteDir, const QString& scriptPath, int days,
                                           const QString& marker) {
    const QString dir = shellQuote(remoteDir);
    const QString script = shellQuote(scriptPath);
    const QStringList lines{
        QStringLiteral("set -eu"),
        QStringLiteral("mkdir -p -- ") + dir,
        QStringLiteral("cat > ") + script + QStringLiteral(" <<'FERRYWICK_CLEANUP'"),
        QStringLiteral("#!/bin/sh"),
        QStringLiteral("set -eu"),
        QStringLiteral("DIR=") + dir,
        QStringLiteral("DAYS=") + QString::number(std::clamp(days, 1, maximumDays)),
        QStringLiteral("[ -d \"$DIR\" ] || exit 0"),
        QStringLiteral(
            "find \"$DIR\" -maxdepth 1 -type f \\( -name '*.png' -o -name '*.jpg' -o -name '*.jpeg' "
            "-o -name '*.gif' -o -name '*.webp' \\) -mtime +\"$DAYS\" -delete"),
        QStringLiteral("FERRYWICK_CLEANUP"),
        QStringLiteral("chmod 700 -- ") + script,
        QStringLiteral("if command -v crontab >/dev/null 2>&1; then"),
        QStringLiteral("  existing=\"$(crontab -l 2>/dev/null || true)\""),
        filterLine(marker),
        QStringLiteral("  {"),
        QStringLiteral("    printf '%s\\n' \"$filtered\" | sed '/^[[:space:]]*$/d'"),
        QStringLiteral("    printf '%s\\n' ") + shellQuote(beginLine(marker)),
        scheduleLine(script),
        QStringLiteral("    printf '%s\\n' ") + shellQuote(endLine(marker)),
        QStringLiteral("  } | crontab -"),
        QStringLiteral("else"),
        QStringLiteral("  printf '%s\\n' ") + cronMissingSignal,
        QStringLiteral("fi"),
    };
    return lines.join(QLatin1Char('\n'));
}

QString SSHUploader::removeCleanupCommand(const QString& scriptPath, const QString& marker) {
    const QStringList lines{
        QStringLiteral("set -eu"),
        QStringLiteral("if command -v crontab >/dev/null 2>&1; then"),
        QStringLiteral("  existing=\"$(crontab -l 2>/dev/null || true)\""),
        filterLine(marker),
        QStringLiteral("  if [ -n \"$(printf '%s\\n' \"$filtered\" | sed '/^[[:space:]]*$/d')\" ]; then"),
        QStringLiteral("    printf '%s\\n' \"$filtered\" | crontab -"),
        QStringLiteral("  else"),
        QStringLiteral("    crontab -r 2>/dev/null || true"),
        QStringLiteral("  fi"),
        QStringLiteral("fi"),
        QStringLiteral("rm -f -- ") + shellQuote(scriptPath),
    };
    return lines.join(QLatin1Char('\n'));
}

QCoro::Task<CleanupOutcome> SSHUploader::configureCleanup(QString remoteDir, Settings settings) {
    // The script is written through a here-document and scheduled as one crontab line; a line
    // break in the path would end either early and run the rest as commands.
    if (remoteDir.contains(QLatin1Char('\n')) || remoteDir.contains(QLatin1Char('\r')))
        throw SSHUploaderError::commandFailed(
            QStringLiteral("Automatic cleanup needs a remote folder name without line breaks."));

    const int days = settings.cleanupDays;
    const QString marker = cleanupMarker(settings, remoteDir);
    const QString scriptPath = joinRemote(remoteDir, scriptName);
    QStringList program{days <= 0 ? removeCleanupCommand(scriptPath, marker)
                                  : installCleanupCommand(remoteDir, scriptPath, days, marker)};
    const ProcessResult result = co_await runRemote(settings, program, remoteCommandTimeout);
    requireSuccess(result);
    co_return result.standardOutput.contains(cronMissingSignal) ? CleanupOutcome::cronMissing
                                                                : CleanupOutcome::applied;
}

QCoro::Task<> SSHUploader::runCleanupOnce(QString remoteDir, Settings settings) {
    QStringList command{QStringLiteral("/bin/sh -- ") + shellQuote(joinRemote(remoteDir, scriptName))};
    requireSuccess(co_await runRemote(settings, command, remoteCommandTimeout));
}

QCoro::Task<QString> SSHUploader::updateCleanupPolicy(Settings settings) {
    if (Text::trimmed(settings.host).isEmpty())
        co_return QStringLiteral("Enter an SSH host first.");

    CleanupOutcome outcome = CleanupOutcome::applied;
    try {
        const QString dir = co_await resolveRemoteDir(settings);
        co_await ensureDir(dir, settings);
        m_ensuredDirs.insert(ensuredKey(settings, dir));
        outcome = co_await configureCleanup(dir, settings);
    } catch (const UserFacingError& error) {
        co_return error.description();
    }

    if (settings.cleanupDays < 1)
        co_return QStringLiteral("Remote cleanup disabled.");
    if (outcome == CleanupOutcome::cronMissing)
        co_return QStringLiteral(
            "Remote cleanup saved, but this host has no cron service, so scheduled deletion "
            "won't run automatically.");
    co_return QStringLiteral("Remote cleanup enabled for files older than ") +
        QString::number(settings.cleanupDays) + QStringLiteral(" days.");
}
