#pragma once

#include <QByteArray>
#include <QImage>

// Screenshot-like images for the benchmarks: flat areas, shapes, text and a noisy region,
// so that PNG compresses them about as well as a real screen capture (a few MB at full HD).
class BenchImages {
public:
    // Different seeds give different images; the same seed the same bytes.
    static QImage screenshot(int seed, QSize size = QSize(1920, 1080));
    static QByteArray png(const QImage& image);
    // Writes `bytes` to `path`; false when it could not.
    static bool write(const QString& path, const QByteArray& bytes);
};
