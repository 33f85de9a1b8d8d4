#include "SSHUploader.h"

#include "Text.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

const QString scriptName = QStringLiteral(".ferrywick-cleanup.sh");
const QString cronMissingSignal = QStringLiteral("FERRYWICK_CRON_MISSING");
const QString unreadableSignal = QStringLiteral("FERRYWICK_CRONTAB_UNREADABLE");
const QString unclosedSignal = QStringLiteral("FERRYWICK_CRONTAB_UNCLOSED");
constexpr int maximumDays = 3650;
constexpr qsizetype markerLength = 80;

QString beginLine(const QString& marker) {
    return QStringLiteral("# Ferrywick cleanup begin ") + marker;
}
QString endLine(const QString& marker) {
    return QStringLiteral("# Ferrywick cleanup end ") + marker;
}

// Reads the table into "$work/old" and writes every line that is not our block into
// "$work/new", unchanged. Any failure other than "no crontab" and a begin line without its
// end stop the whole command before anything is changed, with a signal line for the caller.
QStringList tableFilterLines(const QString& marker) {
    return {
        QStringLiteral("  if crontab -l >\"$work/old\" 2>\"$work/error\"; then"),
        QStringLiteral("    :"),
        // "No crontab yet" as cronie and Vixie cron ("no crontab for user"), the BSDs
        // ("crontab: no crontab for user") and BusyBox ("crontab: can't open 'user': No such
        // file or directory") say it.
        QStringLiteral(
            "  elif grep -q -e 'no crontab for ' -e \"can't open '.*': No such file or directory\" "
            "\"$work/error\"; then"),
        QStringLiteral("    : >\"$work/old\""),
        QStringLiteral("  else"),
        QStringLiteral("    printf '%s\\n' ") + unreadableSignal,
        QStringLiteral("    cat -- \"$work/error\""),
        QStringLiteral("    exit 0"),
        QStringLiteral("  fi"),
        QStringLiteral("  status=0"),
        QStringLiteral("  awk -v begin=") + SSHUploader::shellQuote(beginLine(marker)) +
            QStringLiteral(" -v end=") + SSHUploader::shellQuote(endLine(marker)) +
            QStringLiteral(
                " 'skip==0 && $0==begin{skip=1; next} skip==1 && $0==end{skip=0; next} skip==0{print} "
                "END{if (skip) exit 3}' \"$work/old\" >\"$work/new\" || status=$?"),
        QStringLiteral("  if [ \"$status\" -eq 3 ]; then"),
        QStringLiteral("    printf '%s\\n' ") + unclosedSignal,
        QStringLiteral("    exit 0"),
        QStringLiteral("  fi"),
        QStringLiteral("  [ \"$status\" -eq 0 ] || exit \"$status\""),
    };
}

const QStringList workFolderLines{
    QStringLiteral("work=\"$(mktemp -d)\""),
    QStringLiteral("trap 'rm -rf -- \"$work\"' EXIT"),
};

// Writes the crontab line. Inside the double quotes the remote shell would still expand "$",
// "`" and "\" of the path, and cron turns "%" into a line break, so such paths get a form that
// passes them through unchanged.
QString scheduleLine(const QString& quotedScript) {
    const QString suffix = QStringLiteral(" >/dev/null 2>&1");
    static const QString doubleQuoteSpecials = QStringLiteral("$`\\\"%");
    const bool plain = std::none_of(quotedScript.begin(), quotedScript.end(),
                                    [](QChar c) { return doubleQuoteSpecials.contains(c); });
    const QString append = QStringLiteral(" >>\"$work/new\"");
    if (plain)
        return QStringLiteral("  printf '%s\\n' \"17 3 * * * /bin/sh ") + quotedScript + suffix +
               QLatin1Char('"') + append;
    QString cronSafe = quotedScript;
    cronSafe.replace(QLatin1Char('%'), QLatin1String("\\%"));
    return QStringLiteral("  printf '%s\\n' ") +
           SSHUploader::shellQuote(QStringLiteral("17 3 * * * /bin/sh ") + cronSafe + suffix) + append;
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
    // The new table is complete in a file before it replaces the old one, and the script is
    // only rewritten once the old table could be read.
    QStringList lines{QStringLiteral("set -eu"), QStringLiteral("mkdir -p -- ") + dir};
    lines << workFolderLines << QStringLiteral("if command -v crontab >/dev/null 2>&1; then")
          << tableFilterLines(marker)
          << QStringLiteral("  printf '%s\\n' ") + shellQuote(beginLine(marker)) +
                 QStringLiteral(" >>\"$work/new\"")
          << scheduleLine(script)
          << QStringLiteral("  printf '%s\\n' ") + shellQuote(endLine(marker)) +
                 QStringLiteral(" >>\"$work/new\"")
          << QStringLiteral("fi");
    lines << QStringLiteral("cat > ") + script + QStringLiteral(" <<'FERRYWICK_CLEANUP'")
          << QStringLiteral("#!/bin/sh") << QStringLiteral("set -eu") << QStringLiteral("DIR=") + dir
          << QStringLiteral("DAYS=") + QString::number(std::clamp(days, 1, maximumDays))
          << QStringLiteral("[ -d \"$DIR\" ] || exit 0")
          << QStringLiteral(
                 "find \"$DIR\" -maxdepth 1 -type f \\( -name '*.png' -o -name '*.jpg' -o -name '*.jpeg' "
                 "-o -name '*.gif' -o -name '*.webp' \\) -mtime +\"$DAYS\" -delete")
          << QStringLiteral("FERRYWICK_CLEANUP") << QStringLiteral("chmod 700 -- ") + script;
    lines << QStringLiteral("if [ -f \"$work/new\" ]; then") << QStringLiteral("  crontab \"$work/new\"")
          << QStringLiteral("else") << QStringLiteral("  printf '%s\\n' ") + cronMissingSignal
          << QStringLiteral("fi");
    return lines.join(QLatin1Char('\n'));
}

QString SSHUploader::removeCleanupCommand(const QString& scriptPath, const QString& marker) {
    QStringList lines{QStringLiteral("set -eu")};
    lines << workFolderLines << QStringLiteral("if command -v crontab >/dev/null 2>&1; then")
          << tableFilterLines(marker) << QStringLiteral("  if ! cmp -s \"$work/old\" \"$work/new\"; then")
          << QStringLiteral("    if [ -s \"$work/new\" ]; then")
          << QStringLiteral("      crontab \"$work/new\"") << QStringLiteral("    else")
          << QStringLiteral("      crontab -r") << QStringLiteral("    fi") << QStringLiteral("  fi")
          << QStringLiteral("fi") << QStringLiteral("rm -f -- ") + shellQuote(scriptPath);
    return lines.join(QLatin1Char('\n'));
}

QCoro::Task<CleanupOutcome> SSHUploader::configureCleanup(QString remoteDir, Settings settings) {
    // The script is written through a here-document and scheduled as one crontab line; a line
    // break in the path would end either early and run the rest as commands.
    if (remoteDir.contains(QLatin1Char('\n')) || remoteDir.contains(QLatin1Char('\r')))
        throw SSHUploaderError::commandFailed(
            QStringLiteral("Automatic cleanup needs a remote folder name without line breaks."));

    const int days = settings.cleanupDays;
    if (days >= 1)
        co_await requireOwnCleanupFolder(remoteDir, settings);
    const QString marker = cleanupMarker(settings, remoteDir);
    const QString scriptPath = joinRemote(remoteDir, scriptName);
    QStringList program{days <= 0 ? removeCleanupCommand(scriptPath, marker)
                                  : installCleanupCommand(remoteDir, scriptPath, days, marker)};
    const ProcessResult result = co_await runRemote(settings, program, remoteCommandTimeout);
    requireSuccess(result);
    const QString output = result.standardOutput;
    if (const qsizetype at = output.indexOf(unreadableSignal); at >= 0) {
        const QString reason = Text::trimmed(output.mid(at + unreadableSignal.size()));
        throw SSHUploaderError::commandFailed(
            QStringLiteral("Could not read your crontab on the server") +
            (reason.isEmpty() ? QString() : QStringLiteral(" (") + reason + u')') +
            QStringLiteral(", so Ferrywick left it and the cleanup job unchanged."));
    }
    if (output.contains(unclosedSignal))
        throw SSHUploaderError::commandFailed(
            QStringLiteral("Your crontab on the server has the line \"") + beginLine(marker) +
            QStringLiteral("\" without its end line, so Ferrywick left it unchanged. Remove that line with "
                           "crontab -e, then try again."));
    co_return output.contains(cronMissingSignal) ? CleanupOutcome::cronMissing : CleanupOutcome::applied;
}

QCoro::Task<> SSHUploader::requireOwnCleanupFolder(QString remoteDir, Settings settings) {
    const QString folder = normalizeRemotePath(remoteDir);
    if (folder != QLatin1String("/")) {
        const QString home = normalizeRemotePath(co_await remoteHome(settings));
        if (folder != home)
            co_return;
    }
    throw SSHUploaderError::commandFailed(
        QStringLiteral(
            "Automatic cleanup deletes old images in the upload folder, so it can't be used with ") +
        folder +
        QStringLiteral(", which holds more than Ferrywick's uploads. Choose a folder of its own, such as ") +
        Settings::defaultRemoteDir + QStringLiteral(", then turn cleanup on again."));
}

QCoro::Task<> SSHUploader::runCleanupOnce(QString remoteDir, Settings settings) {
    co_await requireOwnCleanupFolder(remoteDir, settings);
    QStringList command{QStringLiteral("/bin/sh -- ") + shellQuote(joinRemote(remoteDir, scriptName))};
    requireSuccess(co_await runRemote(settings, command, remoteCommandTimeout));
}

QCoro::Task<Outcome> SSHUploader::updateCleanupPolicy(Settings settings) {
    if (Text::trimmed(settings.host).isEmpty())
        co_return Outcome::failure(QStringLiteral("Enter an SSH host first."));

    CleanupOutcome outcome = CleanupOutcome::applied;
    try {
        const QString dir = co_await resolveRemoteDir(settings);
        co_await ensureDir(dir, settings);
        m_ensuredDirs.insert(ensuredKey(settings, dir));
        outcome = co_await configureCleanup(dir, settings);
    } catch (const UserFacingError& error) {
        co_return Outcome::failure(error.description());
    }

    if (settings.cleanupDays < 1)
        co_return Outcome::success(QStringLiteral("Remote cleanup disabled."));
    if (outcome == CleanupOutcome::cronMissing)
        co_return Outcome::success(
            QStringLiteral("Remote cleanup saved, but this host has no cron service, so scheduled deletion "
                           "won't run automatically."));
    co_return Outcome::success(QStringLiteral("Remote cleanup enabled for files older than ") +
                               QString::number(settings.cleanupDays) + QStringLiteral(" days."));
}
