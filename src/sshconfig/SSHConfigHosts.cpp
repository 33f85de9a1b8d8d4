#include "SSHConfigHosts.h"

#include "SSHConfigDirective.h"
#include "SSHConfigIncludes.h"
#include "SSHConfigLines.h"
#include "Text.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <optional>

#include <algorithm>

namespace SSHConfigHosts {

QString defaultConfigPath() {
    return QDir::homePath() + QStringLiteral("/.ssh/config");
}

QStringList load() {
    return load(defaultConfigPath());
}

namespace {

// The whole file as UTF-8; none when it cannot be read or is not valid UTF-8.
std::optional<QString> readText(const QString& configPath) {
    QFile file(configPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QString text;
    if (!Text::decodeUtf8Strict(file.readAll(), &text) || file.error() != QFileDevice::NoError)
        return std::nullopt;
    return text;
}

} // namespace

QStringList load(const QString& configPath) {
    const auto text = readText(configPath);
    return text ? aliases(*text) : QStringList();
}

QStringList aliases(const QString& configText) {
    QStringList result;
    for (const QString& line : SSHConfigLines::split(configText).lines) {
        const SSHConfigDirective directive = SSHConfigDirective::parse(line);
        if (directive.keyword != QLatin1String("host"))
            continue;
        for (const QString& name : directive.arguments) {
            if (!name.contains(u'*') && !name.contains(u'?') && !result.contains(name))
                result.append(name);
        }
    }
    sortLikeFileNames(result);
    return result;
}

namespace {

QList<IncludedHost> includedIn(const QString& text, QStringList taken) {
    QStringList names;
    QHash<QString, QString> fileOf;
    for (const SSHConfigIncludes::File& included : SSHConfigIncludes::follow(text).files) {
        if (!included.unconditional)
            continue;
        for (const QString& alias : aliases(included.text)) {
            if (taken.contains(alias))
                continue;
            taken.append(alias);
            names.append(alias);
            fileOf.insert(alias, included.path);
        }
    }
    sortLikeFileNames(names);
    QList<IncludedHost> result;
    for (const QString& name : names)
        result.append({name, fileOf.value(name)});
    return result;
}

} // namespace

Listing list(const QString& configPath) {
    const auto text = readText(configPath);
    if (!text)
        return {};
    Listing listing;
    listing.aliases = aliases(*text);
    listing.included = includedIn(*text, listing.aliases);
    return listing;
}

void sortLikeFileNames(QStringList& names) {
    // The C locale ignores numeric mode, so the locale is spelled out.
    QCollator collator(QLocale(QLocale::English, QLocale::UnitedStates));
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(names.begin(), names.end(),
                     [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
}

} // namespace SSHConfigHosts
