#pragma once

#include "ImageInput.h"
#include "PreparedImage.h"

#include <QByteArray>
#include <QImage>
#include <QSet>
#include <QString>

#include <chrono>
#include <optional>

class Pasteboard;

// What the clipboard offers towards an image, taken as it came: nothing decoded yet, so taking
// it costs nothing and turning it into PNG can happen on another thread. Only the first usable
// source counts, in this order.
struct ClipboardImage {
    QByteArray png;
    QString pngSha256; // of png, when the pasteboard worked it out as the bytes arrived
    QString filePath;
    QByteArray tiff;
    QByteArray other; // in a format QImageReader recognises by its header
};

// Turns what the user copied or saved into files ready for upload. Stateless; the clipboard
// operations run on the main thread. Failures are ImageSourceError, file-system failures
// UserFacingError.
class ImageSource {
public:
    ImageSource() = delete;

    // A cheap test that never fails.
    static bool clipboardHasImage(const Pasteboard& pasteboard);
    // What the clipboard holds towards an image, decoding nothing; nullopt when it holds none.
    static std::optional<ClipboardImage> clipboardImage(const Pasteboard& pasteboard);
    // PNG bytes come back unchanged; other images are decoded and re-encoded. Touches nothing
    // but its argument, so it may run on any thread. Throws ImageSourceError.
    static QByteArray pngData(const ClipboardImage& image);
    // Both of the above at once. Throws ImageSourceError.
    static QByteArray clipboardPNGData(const Pasteboard& pasteboard);
    // SHA-256 as 64 lower-case hexadecimal digits.
    static QString hash(const QByteArray& data);
    // pngData is written into temporaryFolder() under a name taken from its content
    // (localNameForHash of input.sha256, worked out when not given) and shown as suggestedName, or filename
    // when that is empty; the other kinds are the file itself. A raw file's folder is resolved on the file
    // system, and anything but a regular file outside /proc is refused with a UserFacingError before it is
    // opened.
    static PreparedImage prepare(const ImageInput& input, const QString& filename);
    static QString localNameForHash(const QString& sha256);
    // Removes the oldest files of temporaryFolder() until at most maxFiles and maxBytes remain;
    // the files in keep are spared (they are being uploaded).
    static void pruneTemporaryFolder(const QSet<QString>& keep, int maxFiles = 50,
                                     qint64 maxBytes = 100 * 1024 * 1024);
    // Removes files older than age, left by an earlier run.
    static void removeStaleTemporaryFiles(std::chrono::seconds age = std::chrono::hours(24));
    // The remote name for a dropped file.
    static QString sanitizedRemoteName(const QString& path);

    // The private folder for clipboard images, created mode 0700 when missing:
    // $XDG_RUNTIME_DIR/Ferrywick, else RuntimeFolder's fallback in the user's cache folder.
    // Throws UserFacingError when it cannot be created or is not private to this user.
    static QString temporaryFolder();

private:
    // Throws couldNotEncodeImage.
    static QByteArray encodePng(const QImage& image);
};
