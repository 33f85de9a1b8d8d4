#include "Pasteboard.h"

#include <QFileInfo>
#include <QMimeDatabase>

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
