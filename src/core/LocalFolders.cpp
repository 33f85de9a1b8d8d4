/*
 * Finds the user's pictures and screenshot folders and converts folder paths between their typed,
 * absolute and displayed forms. The pictures folder is read afresh from user-dirs.dirs on each
 * call, and the screenshot default builds on it. An empty string means that no folder was found or
 * given.
 */
#include "LocalFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace LocalFolders {

namespace {

QString configHome() {
    const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An unset or relative value falls back to ~/.config.
    if (QDir::isAbsolutePath(configured))
        return configured;
    return QDir::homePath() + QStringLiteral("/.config");
}

// A value of user-dirs.dirs: "$HOME/relative" or "/absolute" in double quotes, with the
// shell's backslash escapes. Anything else names no folder.
QString folderOf(QString value) {
    value = value.trimmed();
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
        value = value.mid(1, value.size() - 2);
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash is dropped and the character after it kept, even another backslash; one at
        // the very end has nothing to escape and stays.
        if (value[i] == u'\\' && i + 1 < value.size())
            ++i;
        unescaped += value[i];
    }
    // Dropping the five characters of $HOME leaves "/Pictures" from "$HOME/Pictures", ready to
    // follow the home path. Requiring the slash keeps "$HOMEwork" out.
    if (unescaped == QLatin1String("$HOME") || unescaped.startsWith(QLatin1String("$HOME/")))
        return QDir::cleanPath(QDir::homePath() + unescaped.mid(5));
    if (unescaped.startsWith(u'/'))
        return QDir::cleanPath(unescaped);
    return QString();
}

} // namespace

QString picturesFolder() {
    QFile file(configHome() + QStringLiteral("/user-dirs.dirs"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    QString folder;
    // The file is read by a shell, so the last line that sets the name decides.
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'#'))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0 || line.left(equals).trimmed() != QLatin1String("XDG_PICTURES_DIR"))
            continue;
        folder = folderOf(line.mid(equals + 1));
    }
    // By the convention of user-dirs.dirs, an entry that points at the home folder itself means
    // there is no such folder.
    if (folder == QDir::cleanPath(QDir::homePath()))
        return QString();
    return folder;
}

QString defaultScreenshotFolder() {
    const QString pictures = picturesFolder();
    if (!pictures.isEmpty())
        return pictures + QStringLiteral("/Screenshots");
    return QDir(QDir::homePath()).filePath(QStringLiteral("Desktop"));
}

QString resolved(const QString& folder) {
    if (folder.isEmpty())
        return QString();
    if (folder == QLatin1String("~"))
        return QDir::cleanPath(QDir::homePath());
    if (folder.startsWith(QLatin1String("~/")))
        return QDir::cleanPath(QDir::homePath() + folder.mid(1));
    // An absolute path passes through absoluteFilePath unchanged; a relative one is taken from the
    // home folder, not the working directory.
    return QDir::cleanPath(QDir::home().absoluteFilePath(folder));
}

// Starts above path, so path itself is never the answer: for /a/b/c where only /a exists, it tries
// /a/b, then returns /a. A path that is its own parent, such as the root, ends the climb.
QString nearestExistingParent(const QString& path) {
    QString parent = QFileInfo(path).path();
    while (!QFileInfo(parent).isDir()) {
        const QString up = QFileInfo(parent).path();
        if (up == parent)
            return QString();
        parent = up;
    }
    return parent;
}

QString displayPath(const QString& path) {
    const QString home = QDir::cleanPath(QDir::homePath());
    if (path == home)
        return QStringLiteral("~");
    // The slash keeps a sibling out: with home /home/ann, /home/anna/x stays as it is.
    if (path.startsWith(home + u'/'))
        return u'~' + path.mid(home.size());
    return path;
}

} // namespace LocalFolders
