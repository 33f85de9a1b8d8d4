#include "Pasteboard.h"

#include <QFileInfo>
#include <QMimeDatabase>

void Pasteboard::setWatched(bool watched) {
    if (m_watched == watched)
        return;
    m_watched = watched;
    watchedChanged();
}

QStringList Pasteboard::localImageFiles(const QList<QUrl>& urls) {
    const QMimeDatabase mimeDatabase;
    QStringList paths;
    for (const QUrl& url : urls) {
        if (!url.isValid() || !url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (QFileInfo(path).isFile() &&
            mimeDatabase.mimeTypeForFile(path).name().startsWith(QLatin1String("image/")))
            paths.append(path);
    }
    return paths;
}
