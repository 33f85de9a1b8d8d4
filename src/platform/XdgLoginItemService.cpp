/*
 * Switches start at login on and off by writing or removing one desktop entry in the user's
 * autostart directory. That file is the only record: isEnabled() parses it afresh on each call,
 * and setEnabled() asks isEnabled() before it writes. The program path goes through two layers of
 * escaping, Exec quoting first and key file escaping second, because a reader undoes them in the
 * opposite order.
 */
#include "XdgLoginItemService.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <filesystem>
#include <system_error>

namespace {

// An Exec argument in double quotes, with the characters the desktop entry format
// reserves inside quotes escaped, so that no path can add arguments or field codes.
QString quotedExecArgument(const QString& argument) {
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    // A percent sign starts a field code even inside quotes, so it is doubled. The path /opt/a$b%f
    // becomes "/opt/a\$b%%f" here, and escapedValue() then doubles the backslash.
    quoted.replace(u'%', QStringLiteral("%%"));
    return quoted;
}

// The value escapes of the key file format apply on top of the Exec quoting.
QString escapedValue(const QString& value) {
    QString escaped;
    for (const QChar c : value) {
        switch (c.unicode()) {
        // The key file parser consumes one level of backslashes before the Exec quoting is read;
        // left single, the escapes made there would be lost.
        case '\\':
            escaped += QStringLiteral("\\\\");
            break;
        // A raw line break would end the Exec line and let the rest of the path be read as further
        // keys.
        case '\n':
            escaped += QStringLiteral("\\n");
            break;
        case '\r':
            escaped += QStringLiteral("\\r");
            break;
        case '\t':
            escaped += QStringLiteral("\\t");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

} // namespace

XdgLoginItemService::XdgLoginItemService(QString executablePath)
    : m_executablePath(executablePath.isEmpty() ? QCoreApplication::applicationFilePath()
                                                : std::move(executablePath)) {}

QString XdgLoginItemService::entryPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/ferrywick.desktop");
}

QString XdgLoginItemService::desktopEntry(const QString& executablePath) {
    // A single arg() call does not scan the inserted text again, so a path containing %1 stays as
    // it is.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Ferrywick\n"
                          "Exec=%1\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(escapedValue(quotedExecArgument(executablePath)));
}

bool XdgLoginItemService::isEnabled() const {
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            // Keys count only inside the main group; the same key in another group, or before the
            // first header, is ignored.
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // A commented-out line such as "# Hidden=true" gets past this test, but its key is then "#
        // Hidden", which matches neither name below.
        if (!inMainGroup || equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if ((key == QLatin1String("Hidden") && value == QLatin1String("true")) ||
            (key == QLatin1String("X-GNOME-Autostart-enabled") && value == QLatin1String("false")))
            return false;
    }
    return true;
}

std::optional<QString> XdgLoginItemService::setEnabled(bool enabled) {
    const QString path = entryPath();
    if (!enabled) {
        QFile file(path);
        // exists() follows links and reports a dangling one as missing, so the link test lets that
        // be removed too.
        if (!file.exists() && !QFileInfo(path).isSymLink())
            return std::nullopt;
        if (!file.remove())
            return file.errorString();
        return std::nullopt;
    }
    // An entry that exists but is switched off does not count as enabled, so it is replaced with a
    // fresh one below.
    if (isEnabled())
        return std::nullopt;

    std::error_code error;
    std::filesystem::create_directories(QFileInfo(path).absolutePath().toStdString(), error);
    if (error)
        return QString::fromStdString(error.message());
    QSaveFile file(path);
    // Without a temporary file open() now fails, where the fallback would write over the entry in
    // place and could leave half of it.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const QByteArray entry = desktopEntry(m_executablePath).toUtf8();
    if (file.write(entry) != entry.size()) {
        // Taken first, because cancelWriting() sets an error text of its own.
        const QString message = file.errorString();
        file.cancelWriting();
        return message;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}
