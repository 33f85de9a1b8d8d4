// Build step: draws an SVG of resources/ at each size given, as DrawnIcon reads it (raw
// premultiplied RGBA, one file a size), so that the program shows its window and tray icons
// without an SVG renderer or an image decoder.
//   ferrywick_render_glyphs INPUT.svg OUTPUT_STEM SIZE...   writes OUTPUT_STEM-SIZE.rgba
#include "DrawnIcon.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    if (argc < 4) {
        std::fputs("usage: ferrywick_render_glyphs INPUT.svg OUTPUT_STEM SIZE...\n", stderr);
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "ferrywick_render_glyphs: cannot read %s\n", argv[1]);
        return 1;
    }
    const QString stem = QString::fromLocal8Bit(argv[2]);
    for (int i = 3; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size <= 0) {
            std::fprintf(stderr, "ferrywick_render_glyphs: not a size: %s\n", argv[i]);
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter, QRectF(0, 0, size, size));
        }
        const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        QFile file(DrawnIcon::path(stem, size));
        const qint64 length = qint64(size) * size * 4;
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(reinterpret_cast<const char*>(rgba.constBits()), length) != length) {
            std::fprintf(stderr, "ferrywick_render_glyphs: cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    return 0;
}
