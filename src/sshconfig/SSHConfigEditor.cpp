#include "SSHConfigEditor.h"

#include "SSHConfigFile.h"
#include "Text.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

bool isManagedKeyword(const QString& keyword) {
    return keyword == QLatin1String("hostname") || keyword == QLatin1String("user") ||
           keyword == QLatin1String("port");
}

bool isSectionStart(const QString& line) {
    const QString keyword = SSHConfigLines::keyword(line);
    return keyword == QLatin1String("host") || keyword == QLatin1String("match");
}

bool containsLineBreak(const QString& text) {
    return std::any_of(text.begin(), text.end(), SSHConfigLines::isLineBreak);
}

} // namespace

SSHConfigEditor::SSHConfigEditor(QString configPath)
    : m_path(std::move(configPath)) {}

QString SSHConfigEditor::ensureSSHConfig() const {
    SSHConfigFile::ensureExists(m_path);
    return m_path;
}

SSHConnectionDetails SSHConfigEditor::connectionDetails(const QString& alias) const {
    const QString name = alias.trimmed();
    SSHConfigFile file(ensureSSHConfig());
    if (!file.read() || !file.isText())
        return {name, {}, {}, {}, {}};
    const std::optional<SSHHostBlock> block = hostBlock(name, SSHConfigLines::split(file.text()).lines);
    if (!block)
        return {name, {}, {}, {}, {}};
    return detailsFromBlock(name, *block);
}

SSHConfigEditor::SaveOutcome SSHConfigEditor::saveSSHConnection(std::optional<QString> originalHost,
                                                                QString alias, QString hostName, QString user,
                                                                QString port,
                                                                const QStringList& knownHosts) const {
    alias = sanitizeAlias(alias);
    hostName = hostName.trimmed();
    user = user.trimmed();
    port = port.trimmed();
    const auto refuse = [&alias](const QString& message) {
        return SaveOutcome{message, false, alias};
    };

    if (alias.isEmpty() || hostName.isEmpty())
        return refuse(QStringLiteral("Name and server are required."));
    if (originalHost)
        originalHost = originalHost->trimmed();
    if ((!originalHost || *originalHost != alias) && knownHosts.contains(alias))
        return refuse(QStringLiteral("A Host named ") + alias + QStringLiteral(" already exists."));
    if (!port.isEmpty() && !isPortNumber(port))
        return refuse(QStringLiteral("Port must be a number."));
    // A line break inside a value would start a config line the user never typed.
    if (containsLineBreak(hostName) || containsLineBreak(user))
        return refuse(QStringLiteral("Server and user must each be a single line."));

    SSHConfigFile file(ensureSSHConfig());
    const bool readable = file.read();
    if (readable && !file.isText())
        return refuse(notTextMessage());

    if (originalHost) {
        const SSHConfigLines config = SSHConfigLines::split(file.text());
        const std::optional<SSHHostBlock> block = hostBlock(*originalHost, config.lines);
        if (!block)
            return refuse(notFoundMessage(*originalHost));
        const QString newBlock = sshConfigBlock(alias, hostName, user, port, block->lines);
        const SSHConfigLines edited = withBlockReplaced(config, *block, *originalHost, newBlock);
        if (const std::optional<QString> error = file.write(edited.join()))
            return refuse(*error);
        return {QStringLiteral("Saved ") + alias + u'.', true, alias};
    }

    // Appending needs what is there: an atomic write replaces the whole file.
    if (!readable)
        return refuse(QStringLiteral("Could not read ~/.ssh/config."));
    const QString newline = SSHConfigLines::split(file.text()).newline();
    QString addition = sshConfigBlock(alias, hostName, user, port);
    addition.replace(u'\n', newline);
    if (const std::optional<QString> error =
            file.writeBytes(file.bytes() + (newline + addition + newline).toUtf8()))
        return refuse(*error);
    return {QStringLiteral("Added ") + alias + u'.', true, alias};
}

SSHConfigEditor::DeleteOutcome SSHConfigEditor::deleteSSHConnection(const QString& host) const {
    const QString alias = host.trimmed();
    if (alias.isEmpty())
        return {QStringLiteral("No host selected."), false};
    SSHConfigFile file(ensureSSHConfig());
    if (!file.read() || !file.existed())
        return {QStringLiteral("Could not read ~/.ssh/config."), false};
    if (!file.isText())
        return {notTextMessage(), false};
    const std::optional<SSHConfigLines> kept = withHostRemoved(SSHConfigLines::split(file.text()), alias);
    if (!kept)
        return {notFoundMessage(alias), false};
    if (const std::optional<QString> error = file.write(kept->join()))
        return {*error, false};
    return {QStringLiteral("Deleted ") + alias + u'.', true};
}

QString SSHConfigEditor::sanitizeAlias(const QString& alias) {
    const QString mapped = Text::mapCharacters(alias.trimmed(), QStringLiteral("-_."), u'-');
    return Text::trimCharacters(mapped, QStringLiteral("-."));
}

bool SSHConfigEditor::isPortNumber(const QString& port) {
    static const QRegularExpression pattern(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    if (!pattern.match(port).hasMatch())
        return false;
    bool ok = false;
    port.toLongLong(&ok, 10);
    return ok;
}

QStringList SSHConfigEditor::hostNames(const QString& line) {
    QStringList words = SSHConfigLines::words(line);
    if (words.isEmpty() || words.first().toLower() != QLatin1String("host"))
        return {};
    words.removeFirst();
    return words;
}

std::optional<SSHHostBlock> SSHConfigEditor::hostBlock(const QString& alias, const QStringList& lines) {
    for (qsizetype start = 0; start < lines.size(); ++start) {
        if (!hostNames(lines.at(start)).contains(alias))
            continue;
        qsizetype end = start + 1;
        while (end < lines.size() && !isSectionStart(lines.at(end)))
            ++end;
        return SSHHostBlock{start, end, lines.mid(start, end - start)};
    }
    return std::nullopt;
}

QString SSHConfigEditor::sshConfigBlock(const QString& alias, const QString& hostName, const QString& user,
                                        const QString& port, const QStringList& preservingFrom) {
    const QString indent(4, u' ');
    QStringList block{QStringLiteral("Host ") + alias, indent + QStringLiteral("HostName ") + hostName};
    if (!user.isEmpty())
        block.append(indent + QStringLiteral("User ") + user);
    if (!port.isEmpty())
        block.append(indent + QStringLiteral("Port ") + port);
    for (qsizetype i = 1; i < preservingFrom.size(); ++i) {
        const QString& line = preservingFrom.at(i);
        const QString keyword = SSHConfigLines::keyword(line);
        if (!keyword.isEmpty() && !isManagedKeyword(keyword))
            block.append(line);
    }
    return block.join(u'\n');
}

SSHConnectionDetails SSHConfigEditor::detailsFromBlock(const QString& alias, const SSHHostBlock& block) {
    SSHConnectionDetails details{alias, {}, {}, {}, {}};
    for (qsizetype i = 1; i < block.lines.size(); ++i) {
        const QStringList words = SSHConfigLines::words(block.lines.at(i));
        if (words.size() < 2)
            continue;
        const QString keyword = words.first().toLower();
        const QString value = words.mid(1).join(u' ');
        if (keyword == QLatin1String("hostname"))
            details.hostName = value;
        else if (keyword == QLatin1String("user"))
            details.user = value;
        else if (keyword == QLatin1String("port"))
            details.port = value;
    }
    return details;
}

QString SSHConfigEditor::withoutName(const QString& hostLine, const QString& alias) {
    // Words are split inside the trimmed line, so the same range is walked here.
    qsizetype begin = 0;
    qsizetype end = hostLine.size();
    while (begin < end && hostLine.at(begin).isSpace())
        ++begin;
    while (end > begin && hostLine.at(end - 1).isSpace())
        --end;
    const auto isGap = [&hostLine](qsizetype i) {
        return hostLine.at(i) == u' ' || hostLine.at(i) == u'\t';
    };

    QString result = hostLine.left(begin);
    qsizetype i = begin;
    bool keywordSeen = false;
    while (i < end) {
        const qsizetype gapStart = i;
        while (i < end && isGap(i))
            ++i;
        const qsizetype wordStart = i;
        while (i < end && !isGap(i))
            ++i;
        const QStringView word = QStringView(hostLine).mid(wordStart, i - wordStart);
        if (keywordSeen && word == alias)
            continue;
        keywordSeen = true;
        result += QStringView(hostLine).mid(gapStart, i - gapStart);
    }
    return result + hostLine.mid(end);
}

SSHConfigLines SSHConfigEditor::withBlockReplaced(const SSHConfigLines& config, const SSHHostBlock& block,
                                                  const QString& alias, const QString& newBlock) {
    SSHConfigLines result;
    for (qsizetype i = 0; i < block.start; ++i)
        result.append(config.lines.at(i), config.breaks.at(i));
    const QString newline = config.newline();
    for (const QString& line : newBlock.split(u'\n'))
        result.append(line, newline);
    const QString remainingHostLine = withoutName(config.lines.at(block.start), alias);
    if (!hostNames(remainingHostLine).isEmpty()) {
        result.append(remainingHostLine, config.breaks.at(block.start));
        for (qsizetype i = block.start + 1; i < block.end; ++i)
            result.append(config.lines.at(i), config.breaks.at(i));
    }
    for (qsizetype i = block.end; i < config.lines.size(); ++i)
        result.append(config.lines.at(i), config.breaks.at(i));
    result.finishLike(config);
    return result;
}

std::optional<SSHConfigLines> SSHConfigEditor::withHostRemoved(const SSHConfigLines& config,
                                                               const QString& alias) {
    SSHConfigLines result;
    bool found = false;
    bool skipping = false;
    for (qsizetype i = 0; i < config.lines.size(); ++i) {
        const QString& line = config.lines.at(i);
        if (hostNames(line).contains(alias)) {
            found = true;
            const QString remaining = withoutName(line, alias);
            skipping = hostNames(remaining).isEmpty();
            if (!skipping)
                result.append(remaining, config.breaks.at(i));
            continue;
        }
        if (isSectionStart(line))
            skipping = false;
        if (!skipping)
            result.append(line, config.breaks.at(i));
    }
    if (!found)
        return std::nullopt;
    result.finishLike(config);
    return result;
}

QString SSHConfigEditor::notTextMessage() {
    return QStringLiteral("~/.ssh/config is not valid UTF-8 text, so Ferrywick left it unchanged.");
}

QString SSHConfigEditor::notFoundMessage(const QString& alias) {
    return QStringLiteral("Could not find Host ") + alias + QStringLiteral(" in ~/.ssh/config.");
}
