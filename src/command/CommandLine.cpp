/*
 * Turns the argument list into an action: launching, help, version, a request ready to send, or a
 * usage error with its sentence. Qt's parser separates options from words; the first word is
 * looked up among the commands of InstanceRequest, and the rest become the files of an upload. The
 * checks run one after another and the first that fails ends the parsing. The request may be
 * partly filled by then, so callers must look at action before using it.
 */
#include "CommandLine.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

namespace {

// Written by hand, apart from the table of command names, so a new command needs its line here as
// well.
const QString commandsHelp =
    QStringLiteral("Without a command, starts Ferrywick or shows the running one's window.\n"
                   "\n"
                   "Commands:\n"
                   "  on [--host ALIAS]  Turn paste mode on (for ALIAS of ~/.ssh/config) and wait\n"
                   "                     for the connection test.\n"
                   "  off                Turn paste mode off.\n"
                   "  toggle             Turn paste mode on when it is off, else off.\n"
                   "  upload FILE...     Upload the files to the current host, print one remote path\n"
                   "                     per line and copy the paths.\n"
                   "  status [--json]    Show host, paste mode, connection, last upload and status.\n"
                   "  copy-last          Copy the last upload's remote path again.\n"
                   "  retry              Send the images waiting for the current host.\n"
                   "\n"
                   "Exit status: 0 on success, 1 when the command failed, 2 for a usage error.");

} // namespace

CommandLine CommandLine::parse(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Copy an image, paste its path on your SSH server.\n\n") +
                                     commandsHelp);
    // This also adds --help-all, which is an option of its own and has to be asked for separately
    // below; both give the same text.
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("on: the host to use."),
                                  QStringLiteral("ALIAS"));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("status: print JSON."));
    // The parser accepts both options with any command; which command takes which is checked
    // further down.
    parser.addOptions({host, json});
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("One of the commands above."),
                                 QStringLiteral("[command]"));
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("upload: the files."),
                                 QStringLiteral("[FILE...]"));

    CommandLine result;
    // Overwrites whatever action was set before, so an error found after the command was
    // recognised still comes out as a usage error.
    const auto usageError = [&result](const QString& sentence) {
        result.action = Action::usageError;
        result.error = sentence;
        return result;
    };
    // Unlike process(), parse() neither prints nor exits on an error, help or version, which
    // leaves that to the caller.
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    // Asked before any word is looked at, so help is given even next to an unknown command.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        result.action = Action::help;
        result.helpText = parser.helpText();
        return result;
    }
    if (parser.isSet(version)) {
        result.action = Action::version;
        return result;
    }

    QStringList words = parser.positionalArguments();
    // No command leaves the default action, launch. An option on its own is refused rather than
    // silently dropped.
    if (words.isEmpty()) {
        if (parser.isSet(host) || parser.isSet(json))
            return usageError(QStringLiteral("--host and --json go with a command."));
        return result;
    }
    const QString name = words.takeFirst();
    const std::optional<InstanceRequest::Command> command = InstanceRequest::commandNamed(name);
    // activate is in the name table because it can be sent as a request, but typed as a word it is
    // treated as unknown.
    if (!command || *command == InstanceRequest::Command::activate)
        return usageError(QStringLiteral("Unknown command \u201c%1\u201d.").arg(name));
    result.action = Action::command;
    result.request.command = *command;

    if (parser.isSet(host)) {
        if (*command != InstanceRequest::Command::on)
            return usageError(QStringLiteral("--host goes only with on."));
        // Trimmed before the test, so an alias of blanks only is refused here. A --host with no
        // value at all has already failed in the parser.
        result.request.host = parser.value(host).trimmed();
        if (result.request.host.isEmpty())
            return usageError(QStringLiteral("--host needs the alias of a host."));
    }
    if (parser.isSet(json)) {
        if (*command != InstanceRequest::Command::status)
            return usageError(QStringLiteral("--json goes only with status."));
        result.json = true;
    }
    if (*command == InstanceRequest::Command::upload) {
        if (words.isEmpty())
            return usageError(QStringLiteral("upload needs at least one file."));
        // The running instance has its own working folder: it gets absolute paths. Any ".." stays
        // in for the instance to resolve on the file system; folded away as text, it would step
        // back out of a symlinked folder instead of into the link target's parent.
        for (const QString& file : std::as_const(words)) {
            // In the folder /srv/in, a.png becomes /srv/in/a.png and ../a.png becomes
            // /srv/in/../a.png. The leading slash is also what InstanceRequest::fromLine() demands
            // of each file.
            result.request.files.append(
                QDir::isAbsolutePath(file) ? file : QDir::currentPath() + QLatin1Char('/') + file);
        }
    } else if (!words.isEmpty()) {
        // Extra words are an error for the other commands, so "off now" does not pass as "off".
        return usageError(QStringLiteral("%1 takes no further arguments.").arg(name));
    }
    return result;
}
