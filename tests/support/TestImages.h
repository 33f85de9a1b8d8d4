#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

// PNG bytes of a plain image; distinct colours give distinct bytes.
inline QByteArray pngBytes(QColor colour, int size = 8) {
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
