#include "DrawnIcon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>

#include <algorithm>

namespace DrawnIcon {

QString path(const QString& stem, int size) {
    return QStringLiteral("%1-%2.rgba").arg(stem).arg(size);
}

QImage load(const QString& stem, int size) {
    QFile file(path(stem, size));
    if (size <= 0 || !file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray pixels = file.readAll();
    if (pixels.size() != qsizetype(size) * size * 4)
        return {};
    const QImage view(reinterpret_cast<const uchar*>(pixels.constData()), size, size, size * 4,
                      QImage::Format_RGBA8888_Premultiplied);
    return view.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QList<int> sizes(const QString& stem) {
    const QFileInfo stemInfo(stem);
    const QString prefix = stemInfo.fileName() + QLatin1Char('-');
    const QString suffix = QStringLiteral(".rgba");
    QList<int> found;
    // Matched here rather than by a name filter, which compiles a pattern (and the regular
    // expression engine's pages) for the window icon at every start.
    for (const QString& name : QDir(stemInfo.path()).entryList(QDir::Files)) {
        if (!name.startsWith(prefix) || !name.endsWith(suffix))
            continue;
        bool number = false;
        const int size = QStringView(name).sliced(prefix.size()).chopped(suffix.size()).toInt(&number);
        if (number && size > 0)
            found.append(size);
    }
    std::sort(found.begin(), found.end());
    return found;
}

QIcon icon(const QString& stem) {
    QIcon drawn;
    for (int size : sizes(stem))
        drawn.addPixmap(QPixmap::fromImage(load(stem, size)));
    return drawn;
}

} // namespace DrawnIcon
