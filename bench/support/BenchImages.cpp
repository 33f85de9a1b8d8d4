/*
 * Draws a synthetic screenshot from a seed, encodes an image as PNG in memory, and writes bytes to
 * a file. The steps are independent: write() stores whatever bytes it gets, so it also serves for
 * plain filler data.
 */
#include "BenchImages.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>

QImage BenchImages::screenshot(int seed, QSize size) {
    // The arithmetic is unsigned and wraps, so negative or large seeds are fine too. Seed 0 starts
    // the generator at 1, seed 1 at 2654435762.
    QRandomGenerator random(quint32(seed) * 2654435761u + 1);
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);

    QLinearGradient background(0, 0, size.width(), size.height());
    background.setColorAt(0, QColor::fromHsv(random.bounded(360), 60, 230));
    background.setColorAt(1, QColor::fromHsv(random.bounded(360), 90, 120));
    painter.fillRect(image.rect(), background);

    for (int i = 0; i < 60; ++i) {
        // Boxes are 40 to 439 wide and 20 to 259 high. They start inside the image and may run
        // past its edges, where the painter clips them.
        const QRect box(random.bounded(size.width()), random.bounded(size.height()), 40 + random.bounded(400),
                        20 + random.bounded(240));
        painter.fillRect(box, QColor::fromHsv(random.bounded(360), random.bounded(256), random.bounded(256)));
    }
    painter.setPen(Qt::black);
    for (int line = 0; line < 50; ++line)
        painter.drawText(20, 20 + line * 20,
                         QStringLiteral("line %1 of build output, seed %2, value %3")
                             .arg(line)
                             .arg(seed)
                             .arg(random.generate()));
    // Painting has to finish before the loop below writes to the pixels directly.
    painter.end();

    // A photo-like corner that PNG cannot squeeze, as real screenshots often have.
    const QRect noisy(size.width() / 2, size.height() / 2, size.width() / 2, size.height() / 2);
    // At 1920 by 1080 the region runs from 960,540 to 1919,1079, a quarter of the image. bottom()
    // and right() are the last pixels inside, hence <=.
    for (int y = noisy.top(); y <= noisy.bottom(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = noisy.left(); x <= noisy.right(); ++x)
            row[x] = random.generate() | 0xff000000u;
    }
    return image;
}

QByteArray BenchImages::png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.write(image);
    return bytes;
}

bool BenchImages::write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}
