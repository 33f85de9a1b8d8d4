#include "DrawnIcon.h"

#include <QFile>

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

} // namespace DrawnIcon
