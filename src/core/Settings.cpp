/*
 * Loads, saves and interprets the user's preferences. Stored bytes pass through fromJson, which
 * lays them over the defaults using the property schema, and load then adjusts certain old values
 * before handing out a plain copy. The remaining methods derive what an upload needs from the
 * fields: the remote folder, a file name and the target text. They trim or fall back at the time
 * of use, so the fields keep exactly what was entered.
 */
#include "Settings.h"

#include "LocalFolders.h"
#include "PreferencesStore.h"
#include "Record.h"
#include "Text.h"

#include <QDir>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <memory>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

namespace {

// The formatter of each pattern met on this thread. Making one loads the locale's symbols and
// number formats, which took longer than the rest of naming a copied image; a name pattern has
// a few placeholders, so the set stays small (and is started afresh should it not).
icu::SimpleDateFormat* formatterFor(const QString& pattern) {
    // One set per thread, so formatters are used without a lock.
    thread_local QHash<QString, std::shared_ptr<icu::SimpleDateFormat>> formatters;
    if (const auto found = formatters.constFind(pattern); found != formatters.cend())
        return found->get();
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString icuPattern(reinterpret_cast<const UChar*>(pattern.utf16()),
                                        int32_t(pattern.size()));
    auto formatter = std::make_shared<icu::SimpleDateFormat>(icuPattern, icu::Locale("en_US_POSIX"), status);
    // A pattern ICU refuses is not kept, and formatDate turns the null into empty text.
    if (U_FAILURE(status))
        return nullptr;
    // Clearing destroys formatters returned earlier, so a returned pointer is good only until the
    // next call. It must come before the insert, or the new formatter would go too.
    if (formatters.size() >= 32)
        formatters.clear();
    formatters.insert(pattern, formatter);
    return formatter.get();
}

// Formats `date` with a UTS #35 pattern in en_US_POSIX and the local time zone.
QString formatDate(const QDateTime& date, const QString& pattern) {
    icu::SimpleDateFormat* formatter = formatterFor(pattern);
    if (!formatter)
        return QString();
    icu::UnicodeString formatted;
    formatter->format(UDate(date.toMSecsSinceEpoch()), formatted);
    return QString(reinterpret_cast<const QChar*>(formatted.getBuffer()), formatted.length());
}

} // namespace

Settings Settings::defaults() {
    Settings settings;
    settings.screenshotFolder = LocalFolders::defaultScreenshotFolder();
    return settings;
}

std::optional<Settings> Settings::fromJson(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    // Starting from the defaults is what gives a missing key its default value.
    Settings settings = defaults();
    if (!Record::fromJson(settings, document.object(), Record::MissingKeys::keepValue))
        return std::nullopt;
    return settings;
}

QByteArray Settings::toJson() const {
    return QJsonDocument(Record::toJson(*this)).toJson(QJsonDocument::Compact);
}

QVariantMap Settings::toVariantMap() const {
    return Record::toVariantMap(*this);
}

bool Settings::setField(const QString& name, const QVariant& value) {
    return Record::setField(*this, name, value);
}

QVariant Settings::portValue() const {
    return port ? QVariant(*port) : QVariant();
}

void Settings::setPortValue(const QVariant& value) {
    bool ok = false;
    // Reading through text lets a stored number and a typed one share this setter: " 2222 " gives
    // 2222, while empty text, letters or a null clear the port.
    const int number = value.toString().trimmed().toInt(&ok);
    port = ok ? std::optional(number) : std::nullopt;
}

QVariantMap Settings::remoteDirsByHostValue() const {
    QVariantMap map;
    for (auto it = remoteDirsByHost.begin(); it != remoteDirsByHost.end(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

void Settings::setRemoteDirsByHostValue(const QVariantMap& value) {
    // The given map replaces the old one, so a host absent from it loses its folder.
    remoteDirsByHost.clear();
    for (auto it = value.begin(); it != value.end(); ++it)
        remoteDirsByHost.insert(it.key(), it.value().toString());
}

Settings Settings::load(PreferencesStore& store) {
    const auto stored = store.data(storageKey);
    if (!stored)
        return defaults();
    auto decoded = fromJson(*stored);
    if (!decoded)
        return defaults();
    // Only this exact text is moved to the present default. It is saved at once, before the
    // screenshot folder is adjusted below, so that second change is in the returned value but not
    // in the store.
    if (decoded->remoteDir == QLatin1String("~/ferrywick")) {
        decoded->remoteDir = defaultRemoteDir;
        decoded->save(store);
    }
    // Until the folder could be chosen, every stored record held the Desktop default, which
    // nobody picked; it reads as today's default. A folder in use is the user's own.
    if (!decoded->monitorScreenshots &&
        decoded->screenshotFolder == QDir(QDir::homePath()).filePath(QStringLiteral("Desktop")))
        decoded->screenshotFolder = LocalFolders::defaultScreenshotFolder();
    return *decoded;
}

void Settings::save(PreferencesStore& store) const {
    store.setData(storageKey, toJson());
}

QString Settings::remoteDirFor(const QString& forHost) const {
    // A host's own folder wins; a missing or blank entry falls through to the general folder, and
    // a blank general folder to the default, so the result is never empty.
    const QString perHost = Text::trimmed(remoteDirsByHost.value(Text::trimmed(forHost)));
    if (!perHost.isEmpty())
        return perHost;
    const QString general = Text::trimmed(remoteDir);
    if (!general.isEmpty())
        return general;
    return defaultRemoteDir;
}

QString Settings::generatedFilename(const QDateTime& date) const {
    QString name = Text::trimmed(filenamePattern);
    if (name.isEmpty())
        name = defaultFilenamePattern;

    static const QRegularExpression placeholder(QStringLiteral("\\{([^}]+)\\}"));
    QList<QRegularExpressionMatch> matches;
    for (auto it = placeholder.globalMatch(name); it.hasNext();)
        matches.append(it.next());
    // Goes from last to first because the captured offsets belong to the unreplaced text. In
    // "a-{yyyy}-{MM}" the placeholders start at 2 and 9; filling 9 first leaves 2 correct.
    for (auto it = matches.crbegin(); it != matches.crend(); ++it)
        name.replace(it->capturedStart(0), it->capturedLength(0), formatDate(date, it->captured(1)));

    // The order matters: mapping can create runs of dashes, and collapsing leaves single ones for
    // the trim. "my shot: 09.png" becomes "my-shot--09.png", then "my-shot-09.png". A slash
    // becomes a dash as well, so the name stays one path component.
    name = Text::mapCharacters(name, QStringLiteral("._-"), QLatin1Char('-'));
    name = Text::collapseRuns(name, QLatin1Char('-'));
    name = Text::trimCharacters(name, QStringLiteral("-."));
    // A pattern such as "---" has nothing left by now, so the name is built from the Unix time in
    // seconds.
    if (name.isEmpty())
        name = QStringLiteral("screenshot-%1.png").arg(date.toSecsSinceEpoch());

    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Any inner dot counts as the start of an extension: "shot.v2" stays, "shot" becomes
    // "shot.png".
    if (dot < 0 || dot == name.size() - 1)
        name += QStringLiteral(".png");
    return name;
}

std::optional<QString> Settings::normalizedUsername() const {
    const QString user = Text::trimmed(username);
    if (user.isEmpty())
        return std::nullopt;
    return user;
}

QString Settings::hostTarget() const {
    // With username "me" and host "web1" this gives "me@web1"; the port is left out, and
    // displayTarget adds it as "me@web1:2222".
    const QString trimmedHost = Text::trimmed(host);
    if (const auto user = normalizedUsername())
        return *user + QLatin1Char('@') + trimmedHost;
    return trimmedHost;
}

QString Settings::displayTarget() const {
    if (port)
        return hostTarget() + QLatin1Char(':') + QString::number(*port);
    return hostTarget();
}
