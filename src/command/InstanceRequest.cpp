/*
 * The wire form of a request: toLine() writes it as one line of JSON, and fromLine() reads and
 * checks such a line. Both use the name table, as does the command line, so a command is spelled
 * the same everywhere. Reading is strict: the result is either a complete request or a sentence
 * saying what is wrong, and a field the command does not take is an error instead of being
 * ignored.
 */
#include "InstanceRequest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <utility>

namespace {

// Searched in both directions. A command left out of it would be written with an empty name and
// could not be read back.
constexpr std::array commandNames{
    std::pair{InstanceRequest::Command::activate, "activate"},
    std::pair{InstanceRequest::Command::on, "on"},
    std::pair{InstanceRequest::Command::off, "off"},
    std::pair{InstanceRequest::Command::toggle, "toggle"},
    std::pair{InstanceRequest::Command::upload, "upload"},
    std::pair{InstanceRequest::Command::status, "status"},
    std::pair{InstanceRequest::Command::copyLast, "copy-last"},
    std::pair{InstanceRequest::Command::retry, "retry"},
};

// Writer and reader share these keys, so the two can't drift apart.
const QString versionKey = QStringLiteral("version");
const QString commandKey = QStringLiteral("command");
const QString hostKey = QStringLiteral("host");
const QString filesKey = QStringLiteral("files");

} // namespace

QString InstanceRequest::nameOf(Command command) {
    for (const auto& [value, name] : commandNames) {
        if (value == command)
            return QString::fromLatin1(name);
    }
    return {};
}

// The match is exact, including case: "On" finds nothing.
std::optional<InstanceRequest::Command> InstanceRequest::commandNamed(const QString& name) {
    for (const auto& [value, known] : commandNames) {
        if (name == QLatin1String(known))
            return value;
    }
    return std::nullopt;
}

QByteArray InstanceRequest::toLine() const {
    QJsonObject object{{versionKey, protocolVersion}, {commandKey, nameOf(command)}};
    // Left out when empty, because fromLine() refuses an empty host; a missing one means the
    // current host.
    if (command == Command::on && !host.isEmpty())
        object.insert(hostKey, host);
    // Written even when the list is empty; the reader then answers that there is nothing to
    // upload.
    if (command == Command::upload)
        object.insert(filesKey, QJsonArray::fromStringList(files));
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::variant<InstanceRequest, QString> InstanceRequest::fromLine(const QByteArray& line) {
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(line.trimmed(), &parseError);
    // Both tests are needed: a list such as [] parses without an error but is no request.
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return QStringLiteral("The request is not a JSON object.");
    const QJsonObject object = document.object();

    const QJsonValue version = object.value(versionKey);
    // Checked before the command, so a sender of another version is told about the version and not
    // about an unknown command. Comparing as double keeps a fraction from being cut down to a
    // matching number.
    if (!version.isDouble() || version.toDouble() != protocolVersion)
        return QStringLiteral("Unsupported request version; this Ferrywick speaks version %1.")
            .arg(protocolVersion);
    const QJsonValue commandValue = object.value(commandKey);
    const std::optional<Command> command =
        commandValue.isString() ? commandNamed(commandValue.toString()) : std::nullopt;
    if (!command)
        return QStringLiteral("Unknown command in the request.");

    InstanceRequest request;
    request.command = *command;
    // Walks through the fields that are there instead of fetching the known ones, which is how
    // surplus ones are found. The command had to be read first, as it decides what is allowed:
    // "off" with a "host" field ends in the last branch and is refused.
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = it.key();
        if (key == versionKey || key == commandKey)
            continue;
        if (key == hostKey && request.command == Command::on) {
            if (!it->isString() || it->toString().trimmed().isEmpty())
                return QStringLiteral("The host must be a non-empty text.");
            // Stored trimmed, since CommandHandler::turnOn() compares it with the trimmed host of
            // the settings.
            request.host = it->toString().trimmed();
        } else if (key == filesKey && request.command == Command::upload) {
            if (!it->isArray())
                return QStringLiteral("The files must be a list of paths.");
            // The number is checked before any entry is copied.
            if (it->toArray().size() > maxFiles)
                return QStringLiteral("One request may name at most %1 files.").arg(maxFiles);
            for (const QJsonValue& file : it->toArray()) {
                // An empty text fails here too, as it has no leading slash.
                if (!file.isString() || !file.toString().startsWith(QLatin1Char('/')))
                    return QStringLiteral("Every file must be given by its absolute path.");
                request.files.append(file.toString());
            }
        } else {
            return QStringLiteral("The request has a field \"%1\" that %2 does not take.")
                .arg(key, nameOf(request.command));
        }
    }
    // Catches a missing list as well as an empty one, since neither adds a file in the loop.
    if (request.command == Command::upload && request.files.isEmpty())
        return QStringLiteral("Nothing to upload: the request names no files.");
    return request;
}
