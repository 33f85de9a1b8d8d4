#include "SSHConfigEditor.h"

#include "OpenSSHConfigCheck.h"
#include "SSHConfigDirective.h"
#include "SSHConfigFile.h"
#include "SSHConfigPatterns.h"
#include "Text.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

bool isManagedKeyword(const QString& keyword) {
    return keyword == QLatin1String("hostname") || keyword == QLatin1String("user") ||
           keyword == QLatin1String("port");
}

SSHConfigDirective directive(const QString& line) {
    return SSHConfigDirective::parse(line);
}

} // namespace

SSHConfigEditor::SSHConfigEditor(QString configPath, QString sshPath)
    : m_path(std::move(configPath))
    , m_sshPath(std::move(sshPath)) {}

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

QCoro::Task<SSHConfigEditor::Vetting> SSHConfigEditor::vet(QString original, QString edited,
                                                           QString alias) const {
    using Kind = OpenSSHConfigCheck::Verdict::Kind;
    const OpenSSHConfigCheck check(m_sshPath);
    const OpenSSHConfigCheck::Verdict verdict = co_await check.judge(edited, alias);
    if (verdict.kind == Kind::notRun)
        co_return Vetting{std::nullopt, u' ' + OpenSSHConfigCheck::notRunSentence(verdict.reason)};
    if (verdict.kind == Kind::accepted)
        co_return Vetting{};
    // Blaming the edit for a line the user wrote long ago would send them looking in the wrong place.
    const OpenSSHConfigCheck::Verdict before = co_await check.judge(original, alias);
    if (before.kind == Kind::refused)
        co_return Vetting{OpenSSHConfigCheck::alreadyRefusedMessage(before.reason), {}};
    co_return Vetting{OpenSSHConfigCheck::refusedMessage(verdict.reason), {}};
}

QCoro::Task<SSHConfigEditor::SaveOutcome>
SSHConfigEditor::saveSSHConnection(std::optional<QString> originalHost, QString alias, QString hostName,
                                   QString user, QString port, QStringList knownHosts) const {
    if (originalHost)
        originalHost = originalHost->trimmed();
    alias = (originalHost && alias.trimmed() == *originalHost) ? *originalHost : sanitizeAlias(alias);
    hostName = hostName.trimmed();
    user = user.trimmed();
    port = port.trimmed();
    const auto refuse = [&alias](const QString& message) {
        return SaveOutcome{message, false, alias};
    };

    if (alias.isEmpty() || hostName.isEmpty())
        co_return refuse(QStringLiteral("Name and server are required."));
    if ((!originalHost || *originalHost != alias) && knownHosts.contains(alias))
        co_return refuse(QStringLiteral("A Host named ") + alias + QStringLiteral(" already exists."));
    if (!port.isEmpty() && !isPortNumber(port))
        co_return refuse(QStringLiteral("Port must be a whole number from 1 to 65535."));
    // OpenSSH refuses the whole file over a value it cannot read, and a line break would
    // start a config line the user never typed.
    if (!isSingleWord(hostName))
        co_return refuse(QStringLiteral("Server must be one word, without spaces or quote characters."));
    if (!isSingleWord(user))
        co_return refuse(QStringLiteral("User must be one word, without spaces or quote characters."));

    SSHConfigFile file(ensureSSHConfig());
    const bool readable = file.read();
    if (readable && !file.isText())
        co_return refuse(notTextMessage());
    const SSHConfigLines config = SSHConfigLines::split(file.text());

    if (originalHost) {
        const std::optional<SSHHostBlock> block = hostBlock(*originalHost, config.lines);
        if (!block)
            co_return refuse(notFoundMessage(*originalHost));
        const QString newBlock = sshConfigBlock(alias, hostName, user, port, block->lines);
        const QString edited = withBlockReplaced(config, *block, *originalHost, newBlock).join();
        const Vetting vetting = co_await vet(file.text(), edited, alias);
        if (vetting.refusal)
            co_return refuse(*vetting.refusal);
        if (const std::optional<QString> error = file.write(edited))
            co_return refuse(*error);
        co_return SaveOutcome{QStringLiteral("Saved ") + alias + u'.' + vetting.note, true, alias};
    }

    // Adding needs what is there: an atomic write replaces the whole file.
    if (!readable)
        co_return refuse(QStringLiteral("Could not read ~/.ssh/config."));
    const QString newline = config.newline();
    const QStringList blockLines = sshConfigBlock(alias, hostName, user, port).split(u'\n');
    std::optional<QString> error;
    QString note;
    if (const std::optional<qsizetype> at = insertionLine(alias, config.lines)) {
        SSHConfigLines added;
        for (qsizetype i = 0; i < *at; ++i)
            added.append(config.lines.at(i), config.breaks.at(i));
        if (*at > 0 && !config.lines.at(*at - 1).trimmed().isEmpty())
            added.append(QString(), newline);
        for (const QString& line : blockLines)
            added.append(line, newline);
        added.append(QString(), newline);
        for (qsizetype i = *at; i < config.lines.size(); ++i)
            added.append(config.lines.at(i), config.breaks.at(i));
        added.finishLike(config);
        const QString text = added.join();
        const Vetting vetting = co_await vet(file.text(), text, alias);
        if (vetting.refusal)
            co_return refuse(*vetting.refusal);
        note = vetting.note;
        error = file.write(text);
    } else {
        const QString addition = newline + blockLines.join(newline) + newline;
        const Vetting vetting = co_await vet(file.text(), file.text() + addition, alias);
        if (vetting.refusal)
            co_return refuse(*vetting.refusal);
        note = vetting.note;
        // The bytes as read, so nothing of the existing text is touched.
        error = file.writeBytes(file.bytes() + addition.toUtf8());
    }
    if (error)
        co_return refuse(*error);
    co_return SaveOutcome{QStringLiteral("Added ") + alias + u'.' + note, true, alias};
}

QCoro::Task<SSHConfigEditor::DeleteOutcome> SSHConfigEditor::deleteSSHConnection(QString host) const {
    const QString alias = host.trimmed();
    if (alias.isEmpty())
        co_return DeleteOutcome{QStringLiteral("No host selected."), false};
    SSHConfigFile file(ensureSSHConfig());
    if (!file.read() || !file.existed())
        co_return DeleteOutcome{QStringLiteral("Could not read ~/.ssh/config."), false};
    if (!file.isText())
        co_return DeleteOutcome{notTextMessage(), false};
    const std::optional<SSHConfigLines> kept = withHostRemoved(SSHConfigLines::split(file.text()), alias);
    if (!kept)
        co_return DeleteOutcome{notFoundMessage(alias), false};
    const QString text = kept->join();
    const Vetting vetting = co_await vet(file.text(), text, alias);
    if (vetting.refusal)
        co_return DeleteOutcome{*vetting.refusal, false};
    if (const std::optional<QString> error = file.write(text))
        co_return DeleteOutcome{*error, false};
    co_return DeleteOutcome{QStringLiteral("Deleted ") + alias + u'.' + vetting.note, true};
}

QString SSHConfigEditor::sanitizeAlias(const QString& alias) {
    const QString mapped = Text::mapCharacters(alias.trimmed(), QStringLiteral("-_."), u'-');
    return Text::trimCharacters(mapped, QStringLiteral("-."));
}

bool SSHConfigEditor::isPortNumber(const QString& port) {
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9]{1,5}\\z"));
    if (!pattern.match(port).hasMatch())
        return false;
    const int value = port.toInt();
    return value >= 1 && value <= 65535;
}

bool SSHConfigEditor::isSingleWord(const QString& value) {
    return std::none_of(value.begin(), value.end(), [](QChar c) {
        return c.isSpace() || c == u'"' || c == u'\'' || SSHConfigLines::isLineBreak(c);
    });
}

QStringList SSHConfigEditor::hostNames(const QString& line) {
    const SSHConfigDirective parsed = directive(line);
    return parsed.keyword == QLatin1String("host") ? parsed.arguments : QStringList();
}

qsizetype SSHConfigEditor::entryEnd(const QStringList& lines, qsizetype start) {
    qsizetype end = start + 1;
    while (end < lines.size() && !directive(lines.at(end)).isSectionStart())
        ++end;
    while (end > start + 1 && directive(lines.at(end - 1)).keyword.isEmpty())
        --end;
    return end;
}

std::optional<SSHHostBlock> SSHConfigEditor::hostBlock(const QString& alias, const QStringList& lines) {
    for (qsizetype start = 0; start < lines.size(); ++start) {
        if (!hostNames(lines.at(start)).contains(alias))
            continue;
        const qsizetype end = entryEnd(lines, start);
        return SSHHostBlock{start, end, lines.mid(start, end - start)};
    }
    return std::nullopt;
}

std::optional<qsizetype> SSHConfigEditor::insertionLine(const QString& alias, const QStringList& lines) {
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const SSHConfigDirective parsed = directive(lines.at(i));
        if (!parsed.isSectionStart() || !SSHConfigPatterns::mayApply(parsed, alias))
            continue;
        // Comments directly above a section introduce it and stay with it.
        while (i > 0 && lines.at(i - 1).trimmed().startsWith(u'#'))
            --i;
        return i;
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
        if (!line.trimmed().isEmpty() && !isManagedKeyword(directive(line).keyword))
            block.append(line);
    }
    return block.join(u'\n');
}

SSHConnectionDetails SSHConfigEditor::detailsFromBlock(const QString& alias, const SSHHostBlock& block) {
    SSHConnectionDetails details{alias, {}, {}, {}, {}};
    for (qsizetype i = 1; i < block.lines.size(); ++i) {
        const SSHConfigDirective parsed = directive(block.lines.at(i));
        if (parsed.arguments.isEmpty())
            continue;
        const QString value = parsed.arguments.join(u' ');
        if (parsed.keyword == QLatin1String("hostname"))
            details.hostName = value;
        else if (parsed.keyword == QLatin1String("user"))
            details.user = value;
        else if (parsed.keyword == QLatin1String("port"))
            details.port = value;
    }
    return details;
}

SSHConfigLines SSHConfigEditor::withBlockReplaced(const SSHConfigLines& config, const SSHHostBlock& block,
                                                  const QString& alias, const QString& newBlock) {
    SSHConfigLines result;
    for (qsizetype i = 0; i < block.start; ++i)
        result.append(config.lines.at(i), config.breaks.at(i));
    const QString newline = config.newline();
    for (const QString& line : newBlock.split(u'\n'))
        result.append(line, newline);
    const QString remainingHostLine =
        SSHConfigDirective::withoutArgument(config.lines.at(block.start), alias);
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
    for (qsizetype i = 0; i < config.lines.size();) {
        const QString& line = config.lines.at(i);
        if (!hostNames(line).contains(alias)) {
            result.append(line, config.breaks.at(i));
            ++i;
            continue;
        }
        found = true;
        const qsizetype end = entryEnd(config.lines, i);
        const QString remaining = SSHConfigDirective::withoutArgument(line, alias);
        const bool shared = !hostNames(remaining).isEmpty();
        if (shared)
            result.append(remaining, config.breaks.at(i));
        for (qsizetype j = i + 1; j < end; ++j) {
            if (shared)
                result.append(config.lines.at(j), config.breaks.at(j));
        }
        i = end;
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
