#include "Settings.h"

#include "PreferencesStore.h"
#include "Text.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <memory>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

namespace {

// Formats `date` with a UTS #35 pattern in en_US_POSIX and the local time zone.
QString formatDate(const QDateTime& date, const QString& pattern) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString icuPattern(reinterpret_cast<const UChar*>(pattern.utf16()),
                                        int32_t(pattern.size()));
    icu::SimpleDateFormat formatter(icuPattern, icu::Locale("en_US_POSIX"), status);
    if (U_FAILURE(status))
        return QString();
    icu::UnicodeString formatted;
    formatter.format(UDate(date.toMSecsSinceEpoch()), formatted);
    return QString(reinterpret_cast<const QChar*>(formatted.getBuffer()), formatted.length());
}

template <typename T> bool take(const QJsonObject& object, const char* key, T& field);

template <> bool take(const QJsonObject& object, const char* key, QString& field) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    field = value.toString();
    return true;
}

template <> bool take(const QJsonObject& object, const char* key, bool& field) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isBool())
        return false;
    field = value.toBool();
    return true;
}

// A JSON number is an integer field only when it holds a whole number in range.
std::optional<int> wholeNumber(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number != double(qint64(number)) || number < INT_MIN || number > INT_MAX)
        return std::nullopt;
    return int(number);
}

template <> bool take(const QJsonObject& object, const char* key, int& field) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return true;
    const auto number = wholeNumber(value);
    if (!number)
        return false;
    field = *number;
    return true;
}

template <> bool take(const QJsonObject& object, const char* key, std::optional<int>& field) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return true;
    const auto number = wholeNumber(value);
    if (!number)
        return false;
    field = number;
    return true;
}

template <> bool take(const QJsonObject& object, const char* key, QMap<QString, QString>& field) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isObject())
        return false;
    QMap<QString, QString> map;
    const QJsonObject entries = value.toObject();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (!it.value().isString())
            return false;
        map.insert(it.key(), it.value().toString());
    }
    field = map;
    return true;
}

} // namespace

Settings Settings::defaults() {
    Settings settings;
    settings.screenshotFolder = QDir(QDir::homePath()).filePath(QStringLiteral("Desktop"));
    return settings;
}

std::optional<Settings> Settings::fromJson(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();

    Settings s = defaults();
    const bool ok = take(object, "host", s.host) && take(object, "username", s.username) &&
                    take(object, "port", s.port) && take(object, "remoteDir", s.remoteDir) &&
                    take(object, "screenshotFolder", s.screenshotFolder) &&
                    take(object, "filenamePattern", s.filenamePattern) &&
                    take(object, "monitorClipboard", s.monitorClipboard) &&
                    take(object, "monitorScreenshots", s.monitorScreenshots) &&
                    take(object, "showNotifications", s.showNotifications) &&
                    take(object, "autoCopyPath", s.autoCopyPath) &&
                    take(object, "remoteDirsByHost", s.remoteDirsByHost) &&
                    take(object, "cleanupDays", s.cleanupDays) &&
                    take(object, "launchAtLogin", s.launchAtLogin);
    if (!ok)
        return std::nullopt;
    return s;
}

QByteArray Settings::toJson() const {
    QJsonObject dirs;
    for (auto it = remoteDirsByHost.begin(); it != remoteDirsByHost.end(); ++it)
        dirs.insert(it.key(), it.value());

    QJsonObject object{
        {QStringLiteral("host"), host},
        {QStringLiteral("username"), username},
        {QStringLiteral("remoteDir"), remoteDir},
        {QStringLiteral("screenshotFolder"), screenshotFolder},
        {QStringLiteral("filenamePattern"), filenamePattern},
        {QStringLiteral("monitorClipboard"), monitorClipboard},
        {QStringLiteral("monitorScreenshots"), monitorScreenshots},
        {QStringLiteral("showNotifications"), showNotifications},
        {QStringLiteral("autoCopyPath"), autoCopyPath},
        {QStringLiteral("remoteDirsByHost"), dirs},
        {QStringLiteral("cleanupDays"), cleanupDays},
        {QStringLiteral("launchAtLogin"), launchAtLogin},
    };
    if (port)
        object.insert(QStringLiteral("port"), *port);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

Settings Settings::load(PreferencesStore& store) {
    const auto stored = store.data(storageKey);
    if (!stored)
        return defaults();
    auto decoded = fromJson(*stored);
    if (!decoded)
        return defaults();
    if (decoded->remoteDir == QLatin1String("~/ferrywick")) {
        decoded->remoteDir = defaultRemoteDir;
        decoded->save(store);
    }
    return *decoded;
}

void Settings::save(PreferencesStore& store) const {
    store.setData(storageKey, toJson());
}

QString Settings::remoteDirFor(const QString& forHost) const {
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
    for (auto it = matches.crbegin(); it != matches.crend(); ++it)
        name.replace(it->capturedStart(0), it->capturedLength(0), formatDate(date, it->captured(1)));

    name = Text::mapCharacters(name, QStringLiteral("._-"), QLatin1Char('-'));
    name = Text::collapseRuns(name, QLatin1Char('-'));
    name = Text::trimCharacters(name, QStringLiteral("-."));
    if (name.isEmpty())
        name = QStringLiteral("screenshot-%1.png").arg(date.toSecsSinceEpoch());

    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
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
