/*
 * Serves clipboard reads and text writes through QClipboard, measuring all freshness by a counter
 * that goes up with every dataChanged signal. Reads pass through mimeData(), which yields nothing
 * while isWatched() is false or once the current count has been released, and data() keeps the
 * fetched bytes for that count. Once the counter moves past the released one, a watched clipboard
 * can be read again without any reset.
 */
#include "QtPasteboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QUrl>

namespace {

const QString pngMime = QStringLiteral("image/png");
const QString tiffMime = QStringLiteral("image/tiff");

} // namespace

QtPasteboard::QtPasteboard(QObject* parent)
    : Pasteboard(parent)
    , m_clipboard(QGuiApplication::clipboard()) {
    connect(m_clipboard, &QClipboard::dataChanged, this, [this] {
        // Counted before the signal, so a slot that reads at once sees the new count and not the
        // old cache.
        ++m_changeCount;
        emit changed();
    });
}

qint64 QtPasteboard::changeCount() const {
    return m_changeCount;
}

const QMimeData* QtPasteboard::mimeData() const {
    if (!isWatched() || m_releasedChangeCount == m_changeCount)
        return nullptr;
    return m_clipboard->mimeData(QClipboard::Clipboard);
}

QByteArray QtPasteboard::data(const QString& format) const {
    // The cache is emptied on the first read after a change: bytes fetched at count 4 are dropped
    // when data() runs at count 5.
    if (m_cachedChangeCount != m_changeCount) {
        m_cache.clear();
        m_cachedChangeCount = m_changeCount;
    }
    if (const auto cached = m_cache.constFind(format); cached != m_cache.cend())
        return *cached;
    const QMimeData* offered = mimeData();
    // A refusal is not cached. A change that came while unwatched can be read once watching
    // starts, and an empty entry stored here would hide it.
    if (!offered)
        return {};
    // A format that is not offered is cached as empty bytes, so asking again within the same
    // change costs nothing.
    const QByteArray bytes = offered->hasFormat(format) ? offered->data(format) : QByteArray();
    m_cache.insert(format, bytes);
    return bytes;
}

QByteArray QtPasteboard::pngData() const {
    return data(pngMime);
}

QByteArray QtPasteboard::tiffData() const {
    return data(tiffMime);
}

QStringList QtPasteboard::otherImageFormats() const {
    const QMimeData* offered = mimeData();
    if (!offered)
        return {};
    QStringList formats;
    for (const QString& format : offered->formats()) {
        if (format.startsWith(QLatin1String("image/")) && format != pngMime && format != tiffMime)
            formats.append(format);
    }
    return formats;
}

QByteArray QtPasteboard::otherImageData() const {
    for (const QString& format : otherImageFormats()) {
        QByteArray bytes = data(format);
        QBuffer buffer(&bytes);
        // canRead() only looks at the header: no decoding, however large or broken the image.
        if (QImageReader(&buffer).canRead())
            return bytes;
    }
    return {};
}

QStringList QtPasteboard::imageFilePaths() const {
    const QMimeData* offered = mimeData();
    if (!offered || !offered->hasUrls())
        return {};
    return localImageFiles(offered->urls());
}

void QtPasteboard::release() {
    m_cache.clear();
    m_cache.squeeze();
    // Closes mimeData() for this change only: released at count 7, it opens again at 8.
    m_releasedChangeCount = m_changeCount;
}

void QtPasteboard::watchedChanged() {
    if (!isWatched())
        release();
}

bool QtPasteboard::announcesEveryChange() const {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

bool QtPasteboard::writeText(const QString& text) {
    m_clipboard->setText(text, QClipboard::Clipboard);
    // A Wayland compositor takes the clipboard only from a client whose window has the focus;
    // Qt keeps its own copy either way, so that alone cannot tell.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")) &&
        !QGuiApplication::focusWindow())
        return false;
    // setText() returns nothing, so owning the clipboard afterwards stands in for success.
    return m_clipboard->ownsClipboard();
}
