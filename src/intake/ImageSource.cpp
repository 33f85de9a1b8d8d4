#include "ImageSource.h"

#include "ImageSourceError.h"
#include "Pasteboard.h"
#include "RuntimeFolder.h"
#include "Sha256.h"
#include "Text.h"
#include "UserFacingError.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// Only the header is read, so this stays cheap however large the image is. Bytes that are
// not a PNG at all must not be uploaded under a .png name as if they were one.
bool looksLikePng(const QByteArray& bytes) {
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    QImageReader reader(&buffer, "png");
    return reader.canRead() && reader.size().isValid();
}

QImage decode(const QByteArray& bytes, const char* format) {
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    return QImageReader(&buffer, format).read();
}

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

UserFacingError refusal(const QString& name, const char* what) {
    return UserFacingError(
        QStringLiteral("\u201c%1\u201d %2: it can\u2019t be uploaded.").arg(name, QString::fromUtf8(what)));
}

// The file the user named, its folder resolved on the file system: "a/link/../b.png" is the b.png
// beside the link's target, as the shell and every program that opens it see it, not the one a
// textual clean-up picks. The name itself is kept, so a symlink's own name still names the
// upload. Throws UserFacingError for what must not be opened at all: reading a pipe, a device or
// a socket waits on whoever is at its other end, and /proc files are the kernel's live state.
QString resolvedRegularFile(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    const QString folder = slash < 0    ? QStringLiteral(".")
                           : slash == 0 ? QStringLiteral("/")
                                        : path.left(slash);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        throw refusal(path, "is a folder");
    char* real = ::realpath(QFile::encodeName(folder).constData(), nullptr);
    if (!real)
        throw refusal(name, "does not exist");
    const QString physical = QFile::decodeName(real);
    std::free(real);
    const QString resolved =
        (physical == QLatin1String("/") ? QString() : physical) + QLatin1Char('/') + name;

    const QByteArray native = QFile::encodeName(resolved);
    struct stat info {};
    if (::stat(native.constData(), &info) != 0)
        throw refusal(name, "does not exist");
    if (S_ISDIR(info.st_mode))
        throw refusal(name, "is a folder");
    if (S_ISFIFO(info.st_mode))
        throw refusal(name, "is a pipe, not a file");
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        throw refusal(name, "is a device, not a file");
    if (S_ISSOCK(info.st_mode))
        throw refusal(name, "is a socket, not a file");
    if (!S_ISREG(info.st_mode))
        throw refusal(name, "is not a regular file");
    struct statfs system {};
    if (::statfs(native.constData(), &system) == 0 && system.f_type == PROC_SUPER_MAGIC)
        throw refusal(name, "is a live system file in /proc");
    return resolved;
}

} // namespace

bool ImageSource::clipboardHasImage(const Pasteboard& pasteboard) {
    return clipboardImage(pasteboard).has_value();
}

std::optional<ClipboardImage> ImageSource::clipboardImage(const Pasteboard& pasteboard) {
    ClipboardImage image;
    image.png = pasteboard.pngData();
    if (!image.png.isEmpty()) {
        image.pngSha256 = pasteboard.pngSha256();
    } else {
        const QStringList paths = pasteboard.imageFilePaths();
        image.filePath = paths.value(0);
        image.tiff = pasteboard.tiffData();
        image.other = pasteboard.otherImageData();
    }
    if (image.png.isEmpty() && image.filePath.isEmpty() && image.tiff.isEmpty() && image.other.isEmpty())
        return std::nullopt;
    return image;
}

QByteArray ImageSource::pngData(const ClipboardImage& image) {
    if (!image.png.isEmpty()) {
        if (!looksLikePng(image.png))
            throw ImageSourceError(ImageSourceError::couldNotEncodeImage);
        return image.png;
    }
    if (!image.filePath.isEmpty()) {
        const QImage decoded = QImageReader(image.filePath).read();
        if (!decoded.isNull())
            return encodePng(decoded);
    }
    if (!image.tiff.isEmpty()) {
        const QImage decoded = decode(image.tiff, "tiff");
        if (!decoded.isNull())
            return encodePng(decoded);
    }
    if (!image.other.isEmpty()) {
        // QImageReader refuses images past its allocation limit instead of exhausting memory.
        const QImage decoded = decode(image.other, nullptr);
        if (!decoded.isNull())
            return encodePng(decoded);
    }
    throw ImageSourceError(ImageSourceError::noImageOnClipboard);
}

QByteArray ImageSource::clipboardPNGData(const Pasteboard& pasteboard) {
    const std::optional<ClipboardImage> image = clipboardImage(pasteboard);
    if (!image)
        throw ImageSourceError(ImageSourceError::noImageOnClipboard);
    return pngData(*image);
}

QString ImageSource::hash(const QByteArray& data) {
    return QString::fromLatin1(Sha256::digest(data).toHex());
}

PreparedImage ImageSource::prepare(const ImageInput& input, const QString& filename) {
    if (input.kind == ImageInput::Kind::rawFile)
        return {resolvedRegularFile(input.path), QFileInfo(input.path).fileName()};
    if (input.kind == ImageInput::Kind::localFile)
        return {input.path, QFileInfo(input.path).fileName()};

    const QString name = input.suggestedName.isEmpty() ? filename : input.suggestedName;
    // Named by content, not by the shown name: two images copied within one second share a
    // generated name, and the second must not replace the first while it waits for upload.
    const QString folder = temporaryFolder();
    const QString sha256 = input.sha256.isEmpty() ? hash(input.bytes) : input.sha256;
    const QString target = folder + QLatin1Char('/') + localNameForHash(sha256);
    // Written aside and renamed into place, so a reader never sees half an image. Not synced
    // to disk: the file only has to outlive this session's upload (retries are kept in memory,
    // and the folder is normally in the session's memory-backed runtime directory).
    QTemporaryFile file(folder + QStringLiteral("/.incoming-XXXXXX"));
    if (!file.open() || file.write(input.bytes) != input.bytes.size() || !file.flush()) {
        throw UserFacingError(
            QStringLiteral("Could not save the clipboard image to %1: %2").arg(target, file.errorString()));
    }
    if (::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(target).constData()) !=
        0) {
        const int error = errno;
        throw UserFacingError(
            QStringLiteral("Could not save the clipboard image to %1: %2").arg(target, systemError(error)));
    }
    file.setAutoRemove(false);
    return {target, name};
}

QString ImageSource::localNameForHash(const QString& sha256) {
    return sha256.left(32) + QStringLiteral(".png");
}

void ImageSource::pruneTemporaryFolder(const QSet<QString>& keep, int maxFiles, qint64 maxBytes) {
    QString folder;
    try {
        folder = temporaryFolder();
    } catch (const UserFacingError&) {
        return; // nothing of ours can be in a folder we refuse to use
    }
    QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                                                       QDir::Time | QDir::Reversed);
    qint64 total = 0;
    for (const QFileInfo& entry : entries)
        total += entry.size();
    qsizetype count = entries.size();
    for (const QFileInfo& entry : entries) {
        if (count <= maxFiles && total <= maxBytes)
            break;
        if (keep.contains(entry.filePath()))
            continue;
        if (QFile::remove(entry.filePath())) {
            --count;
            total -= entry.size();
        }
    }
}

void ImageSource::removeStaleTemporaryFiles(std::chrono::seconds age) {
    QString folder;
    try {
        folder = temporaryFolder();
    } catch (const UserFacingError&) {
        return;
    }
    const QDateTime limit = QDateTime::currentDateTime().addSecs(-age.count());
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        if (entry.lastModified() < limit)
            QFile::remove(entry.filePath());
    }
}

QString ImageSource::sanitizedRemoteName(const QString& path) {
    const QString lastComponent = QFileInfo(path).fileName();
    // A leading dot starts a hidden name, not an extension.
    const qsizetype dot = lastComponent.lastIndexOf(QLatin1Char('.'));
    const bool hasExtension = dot > 0 && dot < lastComponent.size() - 1;
    const QString base = hasExtension ? lastComponent.left(dot) : lastComponent;
    const QString rawExtension = hasExtension ? lastComponent.mid(dot + 1) : QString();

    QString name = Text::mapCharacters(base, QStringLiteral("._-"), QLatin1Char('-'));
    name = Text::collapseRuns(name, QLatin1Char('-'));
    name = Text::trimCharacters(name, QStringLiteral("-."));
    if (name.isEmpty())
        name = QStringLiteral("file-%1").arg(QDateTime::currentSecsSinceEpoch());

    // Marking every other character with "-" and dropping the marks removes them, as a
    // letter or number is never "-".
    const QString extension =
        Text::mapCharacters(rawExtension, QString(), QLatin1Char('-')).remove(QLatin1Char('-'));
    if (!extension.isEmpty())
        name += QLatin1Char('.') + extension;
    return name;
}

QString ImageSource::temporaryFolder() {
    const QString folder = RuntimeFolder::isSessionRuntimeDir()
                               ? RuntimeFolder::base() + QStringLiteral("/Ferrywick")
                               : RuntimeFolder::base();
    const QByteArray nativePath = QFile::encodeName(folder);
    // The fallback lies in the user's cache folder, which may not exist yet.
    if (!RuntimeFolder::isSessionRuntimeDir())
        QDir().mkpath(QFileInfo(folder).path());

    if (::mkdir(nativePath.constData(), 0700) != 0 && errno != EEXIST) {
        const int error = errno;
        throw UserFacingError(QStringLiteral("Could not create the folder for clipboard images %1: %2.")
                                  .arg(folder, systemError(error)));
    }
    // lstat, not stat: in a shared /tmp someone else may have put a link there first.
    struct stat info {};
    if (::lstat(nativePath.constData(), &info) != 0) {
        const int error = errno;
        throw UserFacingError(QStringLiteral("Could not create the folder for clipboard images %1: %2.")
                                  .arg(folder, systemError(error)));
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
        throw UserFacingError(
            QStringLiteral("The folder for clipboard images %1 is not private: it must be a "
                           "folder of your own that no one else can open. Remove it or "
                           "fix its owner and permissions.")
                .arg(folder));
    }
    return folder;
}

QByteArray ImageSource::encodePng(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (image.isNull() || !writer.write(image) || bytes.isEmpty())
        throw ImageSourceError(ImageSourceError::couldNotEncodeImage);
    return bytes;
}
