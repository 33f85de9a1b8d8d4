/*
 * Shared rules for finding an image in what another program offers on the clipboard. A reader asks
 * imageFetchPlan() which formats to fetch and in what order, gathers the bytes with appendPiece(),
 * and can stop as soon as holdsUsableImage() is satisfied. Lists of files are parsed and then
 * filtered by localImageFiles(), which both steps of that path rely on to drop bad entries.
 */
#include "Pasteboard.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>

#include <algorithm>

namespace {

const QString pngMime = QStringLiteral("image/png");
const QString tiffMime = QStringLiteral("image/tiff");
const QString uriListMime = QStringLiteral("text/uri-list");

bool isOtherDecodableImage(const QString& format) {
    static const QList<QByteArray> decodable = QImageReader::supportedMimeTypes();
    return format.startsWith(QLatin1String("image/")) && format != pngMime && format != tiffMime &&
           decodable.contains(format.toLatin1());
}

// Taken by value because QBuffer needs a non-const array; the copy shares its bytes until someone
// writes.
bool canReadImage(QByteArray bytes) {
    QBuffer buffer(&bytes);
    // canRead() only looks at the header: no decoding, however large or broken the image.
    return QImageReader(&buffer).canRead();
}

} // namespace

void Pasteboard::setWatched(bool watched) {
    if (m_watched == watched)
        return;
    // Set before the hook runs, so an override sees the new state in isWatched().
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
        // isFile() goes first, so a folder or a pipe is passed over before the MIME lookup, which
        // may open the file.
        if (QFileInfo(path).isFile() &&
            mimeDatabase.mimeTypeForFile(path).name().startsWith(QLatin1String("image/")))
            paths.append(path);
    }
    return paths;
}

QStringList Pasteboard::imageFetchPlan(const QStringList& offered) {
    QStringList plan;
    for (const QString& wanted : {pngMime, uriListMime, tiffMime}) {
        if (offered.contains(wanted))
            plan.append(wanted);
    }
    // Offered TIFF, a file list and BMP in that order, the plan is the file list, TIFF, BMP. The
    // contains() check drops formats offered twice.
    for (const QString& format : offered) {
        if (isOtherDecodableImage(format) && !plan.contains(format))
            plan.append(format);
    }
    return plan;
}

bool Pasteboard::holdsUsableImage(const QHash<QString, QByteArray>& fetched) {
    if (!fetched.value(pngMime).isEmpty())
        return true;
    if (fetched.contains(uriListMime)) {
        // Only the first image file is ever used, so only it is opened: a list of thousands, or
        // one naming a pipe, costs one look.
        const QStringList paths = imageFilesInUriList(fetched.value(uriListMime));
        if (!paths.isEmpty() && QImageReader(paths.first()).canRead())
            return true;
    }
    for (auto it = fetched.cbegin(); it != fetched.cend(); ++it) {
        if ((it.key() == tiffMime || isOtherDecodableImage(it.key())) && canReadImage(it.value()))
            return true;
    }
    return false;
}

QStringList Pasteboard::imageFilesInUriList(const QByteArray& list) {
    QList<QUrl> urls;
    for (const QByteArray& rawLine : list.split('\n')) {
        // CRLF line ends; lines starting with '#' are comments.
        const QByteArray line = rawLine.trimmed();
        // A malformed line becomes an invalid URL, which localImageFiles() skips.
        if (!line.isEmpty() && !line.startsWith('#'))
            urls.append(QUrl::fromEncoded(line, QUrl::StrictMode));
    }
    return localImageFiles(urls);
}

QByteArray Pasteboard::otherImageIn(const QStringList& plan, const QHash<QString, QByteArray>& fetched) {
    // Follows the plan because a QHash has no dependable order.
    for (const QString& format : plan) {
        if (isOtherDecodableImage(format) && canReadImage(fetched.value(format)))
            return fetched.value(format);
    }
    return {};
}

void Pasteboard::appendPiece(QByteArray& into, const char* data, qsizetype size) {
    // With capacity 100 and 90 bytes held, a piece of 20 reserves 200; a piece of 500 reserves
    // 590, as doubling would not hold it.
    if (into.capacity() - into.size() < size)
        into.reserve(std::max(into.capacity() * 2, into.size() + size));
    into.append(data, size);
}
