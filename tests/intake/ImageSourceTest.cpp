/*
 * Checks how images are taken from a pasteboard or a path and made ready for upload: which source
 * wins, what the file is called, where a copy is written and what is refused. FakePasteboard
 * stands in for the clipboard, and small images are encoded on the spot as its content. init()
 * gives every run a fresh private runtime folder through XDG_RUNTIME_DIR, where prepare() writes
 * its copies, so the tests can look there for what was written and what was not. Refusals arrive
 * as exceptions, whose case or sentence is compared.
 */
#include "ImageSource.h"
#include "FakePasteboard.h"
#include "ImageSourceError.h"
#include "Sha256.h"
#include "UserFacingError.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// One pixel differs from the rest, so a flipped, shifted or blank result does not compare equal.
// The format is ARGB32, the same that decodedPng() returns.
QImage sampleImage(QColor colour = Qt::red) {
    QImage image(8, 6, QImage::Format_ARGB32);
    image.fill(colour);
    image.setPixelColor(1, 2, Qt::blue);
    return image;
}

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// True only when all bytes were taken. The file is closed on return, so the caller can have it
// read straight away.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The PNG reader chooses its own pixel format, and images of different formats do not count as
// equal, so the result is brought to ARGB32 first. Bytes that are no PNG give a null image.
QImage decodedPng(const QByteArray& bytes) {
    return QImage::fromData(bytes, "png").convertToFormat(QImage::Format_ARGB32);
}

// Empty when nothing was thrown. Only ImageSourceError is caught; any other exception passes
// through and fails the test.
template <typename F> std::optional<ImageSourceError::Case> errorOf(F&& f) {
    try {
        f();
    } catch (const ImageSourceError& error) {
        return error.errorCase();
    }
    return std::nullopt;
}

} // namespace

class ImageSourceTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and every data row, so files left by one row
    // never show up in the next. It also sets the variable again after the test that removes it.
    // Replacing the pointer deletes the previous folder from disk.
    void init() {
        m_runtime.reset(new QTemporaryDir);
        QVERIFY(m_runtime->isValid());
        QFile::setPermissions(m_runtime->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
    }

    void sanitizedRemoteName_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("expected");
        // The space and the bracket before the 1 become a single dash, and the closing bracket at
        // the end of the stem leaves none. The case of the extension is kept.
        QTest::addRow("spaces and parentheses") << "My Screenshot (1).PNG"
                                                << "My-Screenshot-1.PNG";
        QTest::addRow("inner dot kept") << "archive.tar.gz"
                                        << "archive.tar.gz";
        QTest::addRow("no extension") << "notes"
                                      << "notes";
        QTest::addRow("accented letters")
            << QStringLiteral("r\u00e9sum\u00e9.jpeg") << QStringLiteral("r\u00e9sum\u00e9.jpeg");
        QTest::addRow("dash runs and ends") << "--a--b--.png"
                                            << "a-b.png";
        // In an extension an unwanted character is dropped, not turned into a dash as in the stem.
        QTest::addRow("extension cleaned") << "photo.jp-g"
                                           << "photo.jpg";
        // Three emoji held together by two joiners make five code points, yet they leave one dash
        // between the letters.
        QTest::addRow("emoji cluster is one dash")
            << QStringLiteral("a\U0001F468\u200D\U0001F469\u200D\U0001F467b.png") << "a-b.png";
        QTest::addRow("other scripts and digits")
            << QStringLiteral("\u5199\u771f \u0661.png") << QStringLiteral("\u5199\u771f-\u0661.png");
        // The leading dot does not make the rest an extension: the name stays, without the dot
        // that would hide the file.
        QTest::addRow("hidden name") << ".bashrc"
                                     << "bashrc";
        QTest::addRow("trailing dot") << "shot."
                                      << "shot";
        // The last dot splits off "png" and leaves the stem "..a..b..", which loses its outer dots
        // and keeps the inner pair.
        QTest::addRow("dots trimmed") << "..a..b...png"
                                      << "a..b.png";
    }

    void sanitizedRemoteName() {
        QFETCH(QString, fileName);
        QFETCH(QString, expected);
        // A folder is put in front of each name to show that only the last part of the path
        // counts.
        QCOMPARE(ImageSource::sanitizedRemoteName(QStringLiteral("/some/dir/") + fileName), expected);
    }

    // Names of which cleaning leaves nothing; only the extension, if there is one, survives into
    // the generated name.
    void sanitizedRemoteNameFallsBackToTime_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("extension");
        QTest::addRow("only symbols") << "###.png"
                                      << ".png";
        QTest::addRow("only dashes, no extension") << "---"
                                                   << "";
        QTest::addRow("only an emoji") << QStringLiteral("\U0001F600.gif") << ".gif";
    }

    void sanitizedRemoteNameFallsBackToTime() {
        QFETCH(QString, fileName);
        QFETCH(QString, extension);
        // The clock is read on both sides of the call because a second may pass in between; the
        // number in the name has to lie within the two readings, ends included.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        const QString name = ImageSource::sanitizedRemoteName(QStringLiteral("/tmp/") + fileName);
        const qint64 after = QDateTime::currentSecsSinceEpoch();
        // The first group takes the seconds, the second all that follows them:
        // "file-1700000000.png" gives 1700000000 and ".png".
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("^file-(\\d+)(.*)$")).match(name);
        QVERIFY2(match.hasMatch(), qPrintable(name));
        QVERIFY(match.captured(1).toLongLong() >= before && match.captured(1).toLongLong() <= after);
        QCOMPARE(match.captured(2), extension);
    }

    void hash_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("expected");
        // Fixed SHA-256 results in lower-case hex. The empty input has a digest of its own and is
        // not an error.
        QTest::addRow("empty") << QByteArray()
                               << "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
        QTest::addRow("abc") << QByteArray("abc")
                             << "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    }

    void hash() {
        QFETCH(QByteArray, data);
        QFETCH(QString, expected);
        QCOMPARE(ImageSource::hash(data), expected);
    }

    // Every length around the block and padding edges, and a screenshot-sized input, against
    // Qt's own digest (on a processor without SHA instructions both are Qt's); the same bytes
    // given in pieces, of sizes that leave blocks unfinished, cross them or fill them exactly.
    void hashMatchesQtAtEveryLength() {
        // The length is no multiple of the 64-byte block: 2 MiB fills whole blocks, and the
        // remaining 77 bytes make one more block and a tail of 13.
        QByteArray data(2 * 1024 * 1024 + 77, Qt::Uninitialized);
        // A fixed seed gives the same bytes on every run, so a failure can be repeated. The top
        // byte of each step is used because the low bits of such a generator repeat after a short
        // cycle.
        quint32 seed = 12345;
        for (char& byte : data) {
            seed = seed * 1103515245u + 12345u;
            byte = char(seed >> 24);
        }
        QList<qsizetype> lengths;
        for (qsizetype length = 0; length <= 300; ++length)
            lengths << length;
        // A tail of 55 bytes is the longest whose padding still fits its block: 55 + 1 marker byte
        // + 8 length bytes = 64. From 56 on, another block is needed. 4096 bytes fill exactly 64
        // blocks, and 4095 stop one byte short.
        lengths << 4095 << 4096 << 65536 + 55 << data.size();
        for (const qsizetype length : std::as_const(lengths)) {
            const QByteArray part = data.left(length);
            const QByteArray expected = QCryptographicHash::hash(part, QCryptographicHash::Sha256);
            QCOMPARE(Sha256::digest(part), expected);
            for (const qsizetype piece : {1, 63, 64, 65, 4096 + 3}) {
                Sha256::Stream stream;
                // The last piece is cut to what is left: 100 bytes in pieces of 63 are added as 63
                // and 37. For an empty part the loop adds nothing, and the stream must still give
                // the digest of no bytes.
                for (qsizetype at = 0; at < part.size(); at += piece)
                    stream.add(part.constData() + at, std::min(piece, part.size() - at));
                QCOMPARE(stream.digest(), expected);
            }
        }
        // Only reported, not checked, because the answer depends on the processor the test runs
        // on.
        qInfo("SHA instructions %s", Sha256::isAccelerated() ? "used" : "not available");
    }

    void clipboardHasImage_data() {
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("expected");
        QTest::addRow("nothing") << "" << false;
        QTest::addRow("text only") << "text" << false;
        QTest::addRow("png") << "png" << true;
        QTest::addRow("tiff") << "tiff" << true;
        QTest::addRow("other format") << "other" << true;
        QTest::addRow("image file") << "file" << true;
    }

    void clipboardHasImage() {
        QFETCH(QString, content);
        QFETCH(bool, expected);
        FakePasteboard pb;
        // Words lie beside the image in every row but "nothing", so text must neither count as an
        // image nor hide one.
        pb.text = QStringLiteral("some words");
        // The TIFF row holds only the first four bytes of a file and still counts, so the answer
        // comes without decoding. The lengths given with these byte strings matter: without them
        // the array would end at the zero byte.
        if (content == QLatin1String("png"))
            pb.png = encoded(sampleImage(), "png");
        else if (content == QLatin1String("tiff"))
            pb.tiff = QByteArray("II*\0", 4);
        else if (content == QLatin1String("other"))
            pb.other = encoded(sampleImage(), "bmp");
        else if (content == QLatin1String("file"))
            pb.imageFiles = {QStringLiteral("/tmp/a.png")};
        else if (content.isEmpty())
            pb.text.clear();
        QCOMPARE(ImageSource::clipboardHasImage(pb), expected);
    }

    void pngOnClipboardIsReturnedUnchanged() {
        FakePasteboard pb;
        // Re-encoding would drop the text chunk, so its survival shows nothing was re-encoded.
        QImage image = sampleImage();
        image.setText(QStringLiteral("Comment"), QStringLiteral("kept as copied"));
        pb.png = encoded(image, "png");
        // Two rivals are set as well, a file path and a green bitmap, to show that PNG bytes win
        // over both.
        pb.imageFiles = {QStringLiteral("/nonexistent/other.png")};
        pb.other = encoded(sampleImage(Qt::green), "bmp");
        QCOMPARE(ImageSource::clipboardPNGData(pb), pb.png);
    }

    void imageFileIsPreferredOverTiffAndReencoded() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("picture.jpg"));
        // The file is named .jpg but holds a BMP, so it has to be recognised by its content. BMP
        // loses nothing, which lets the pixels be compared exactly. The TIFF is junk and the other
        // format is green, so taking either would show in the result.
        const QImage image = sampleImage(Qt::white);
        QVERIFY(writeFile(path, encoded(image, "bmp")));
        FakePasteboard pb;
        pb.imageFiles = {path};
        pb.tiff = QByteArray("II*\0garbage", 11);
        pb.other = encoded(sampleImage(Qt::green), "bmp");
        const QByteArray png = ImageSource::clipboardPNGData(pb);
        QVERIFY(png.startsWith("\x89PNG"));
        QCOMPARE(decodedPng(png), image.convertToFormat(QImage::Format_ARGB32));
    }

    // A file and a TIFF that cannot be decoded are each skipped without an error, and the next
    // source is tried until the green bitmap works.
    void unreadableSourcesFallThrough() {
        QTemporaryDir dir;
        const QString broken = dir.filePath(QStringLiteral("broken.png"));
        QVERIFY(writeFile(broken, "not an image at all"));
        FakePasteboard pb;
        pb.imageFiles = {broken};
        pb.tiff = QByteArray("II*\0truncated", 13);
        pb.other = encoded(sampleImage(Qt::green), "bmp");
        QCOMPARE(decodedPng(ImageSource::clipboardPNGData(pb)), sampleImage(Qt::green));
    }

    void clipboardErrors_data() {
        QTest::addColumn<QByteArray>("png");
        QTest::addColumn<QByteArray>("tiff");
        QTest::addColumn<int>("expected");
        QTest::addRow("nothing") << QByteArray() << QByteArray() << int(ImageSourceError::noImageOnClipboard);
        // A TIFF that cannot be decoded counts as no image at all, whereas bad bytes offered as
        // PNG, in the next rows, are reported as a failed conversion.
        QTest::addRow("undecodable tiff only")
            << QByteArray() << QByteArray("II*\0junk", 8) << int(ImageSourceError::noImageOnClipboard);
        QTest::addRow("png bytes that are not a png")
            << QByteArray("GIF89a not png") << QByteArray() << int(ImageSourceError::couldNotEncodeImage);
        // Twenty bytes hold the 8-byte signature, the length and type of the first chunk (4 + 4)
        // and the width (4). The cut falls before the height, so a check of the signature alone
        // would let this through.
        QTest::addRow("png cut inside its header") << encoded(sampleImage(), "png").left(20) << QByteArray()
                                                   << int(ImageSourceError::couldNotEncodeImage);
    }

    void clipboardErrors() {
        QFETCH(QByteArray, png);
        QFETCH(QByteArray, tiff);
        QFETCH(int, expected);
        FakePasteboard pb;
        pb.png = png;
        pb.tiff = tiff;
        pb.text = QStringLiteral("text beside it");
        QCOMPARE(errorOf([&] { ImageSource::clipboardPNGData(pb); }),
                 std::optional(ImageSourceError::Case(expected)));
    }

    void errorTexts() {
        QCOMPARE(ImageSourceError(ImageSourceError::noImageOnClipboard).description(),
                 QStringLiteral("No image found on the clipboard."));
        QCOMPARE(ImageSourceError(ImageSourceError::couldNotEncodeImage).description(),
                 QStringLiteral("Could not convert the image to PNG."));
        QCOMPARE(ImageSourceError(ImageSourceError::noScreenshotFound).description(),
                 QStringLiteral("No screenshot image found in the selected folder."));
        // Two errors are equal when their cases are equal, even as separate objects.
        QVERIFY(ImageSourceError(ImageSourceError::noImageOnClipboard) ==
                ImageSourceError(ImageSourceError::noImageOnClipboard));
        QVERIFY(!(ImageSourceError(ImageSourceError::noImageOnClipboard) ==
                  ImageSourceError(ImageSourceError::couldNotEncodeImage)));
    }

    void preparePngData_data() {
        QTest::addColumn<QString>("suggestedName");
        QTest::addColumn<QString>("expectedName");
        QTest::addRow("suggested name wins") << "clip-1.png"
                                             << "clip-1.png";
        QTest::addRow("empty suggestion takes filename") << ""
                                                         << "fallback.png";
        // The suggested name reaches the display name untouched but has no say in where the file
        // goes; the last check below looks for a file one level up.
        QTest::addRow("a name that would leave the folder is only shown") << "../escape.png"
                                                                          << "../escape.png";
    }

    void preparePngData() {
        QFETCH(QString, suggestedName);
        QFETCH(QString, expectedName);
        const QByteArray bytes = encoded(sampleImage(), "png");
        const PreparedImage prepared =
            ImageSource::prepare(ImageInput::pngData(bytes, suggestedName), QStringLiteral("fallback.png"));
        const QString folder = m_runtime->filePath(QStringLiteral("Ferrywick"));
        // The file's own name is taken from the result, so the test leaves it open. What the
        // comparison pins down is that the file lies directly in the private folder.
        const QString localName = QFileInfo(prepared.localPath).fileName();
        QCOMPARE(prepared, (PreparedImage{folder + QLatin1Char('/') + localName, expectedName}));
        QFile written(prepared.localPath);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), bytes);
        // In Qt's permission flags 0x0070 stands for the group and 0x0007 for others. A folder of
        // mode 0700 leaves nothing under this mask, while 0755 would leave 0x0055.
        QCOMPARE(QFileInfo(folder).permissions() & 0x0077, QFile::Permissions());
        // Exactly one file, hidden ones included, so nothing temporary stays behind from the
        // writing.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{localName});
        QVERIFY(!QFile::exists(m_runtime->filePath(QStringLiteral("escape.png"))));
    }

    // Two images copied within one second share the generated name; neither may replace
    // the other while it waits. The same image twice is one file.
    void prepareKeepsEachImageApart() {
        // These bytes are no PNG, and prepare() still writes them: input given as PNG data is
        // stored without being decoded.
        const PreparedImage first = ImageSource::prepare(ImageInput::pngData("first", "same.png"), QString());
        const PreparedImage second =
            ImageSource::prepare(ImageInput::pngData("second", "same.png"), QString());
        QVERIFY(first.localPath != second.localPath);
        QCOMPARE(first.displayName, second.displayName);
        QFile file(first.localPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("first"));
        // Other name, same bytes, same path: the local name follows the content and not the
        // suggestion.
        QCOMPARE(ImageSource::prepare(ImageInput::pngData("first", "other.png"), QString()).localPath,
                 first.localPath);
    }

    void prepareFilesReturnsTheFileItself_data() {
        QTest::addColumn<bool>("raw");
        QTest::addRow("localFile") << false;
        QTest::addRow("rawFile") << true;
    }

    void prepareFilesReturnsTheFileItself() {
        QFETCH(bool, raw);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The temporary folder may itself be reached through a link. The path is resolved first so
        // that it can equal the one prepare() returns.
        const QString folder = QFileInfo(dir.path()).canonicalFilePath();
        const QString path = folder + QStringLiteral("/Shot 1.jpeg");
        QVERIFY(writeFile(path, encoded(sampleImage(), "jpeg")));
        const ImageInput input = raw ? ImageInput::rawFile(path) : ImageInput::localFile(path);
        QCOMPARE(ImageSource::prepare(input, QStringLiteral("unused.png")),
                 (PreparedImage{path, QStringLiteral("Shot 1.jpeg")}));
        // A file that is already on disk is used where it lies; the private folder is not even
        // created.
        QVERIFY(!QFileInfo::exists(m_runtime->filePath(QStringLiteral("Ferrywick"))));
    }

    // Reading any of these waits on whoever is at the other end, or reads the kernel's live
    // state: each is refused with its sentence before it is opened.
    void prepareRefusesWhatIsNotAFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sentence");
        const QString tail = QStringLiteral(": it can\u2019t be uploaded.");
        QTest::addRow("pipe") << "pipe"
                              << "shot.png"
                              << "\u201cshot.png\u201d is a pipe, not a file" + tail;
        // The link is followed to find out what it leads to, but the sentence names the link the
        // user chose, not the pipe behind it.
        QTest::addRow("link to a pipe") << "link to pipe"
                                        << "shot.png"
                                        << "\u201cshot.png\u201d is a pipe, not a file" + tail;
        QTest::addRow("socket") << "socket"
                                << "shot.png"
                                << "\u201cshot.png\u201d is a socket, not a file" + tail;
        QTest::addRow("device") << "device"
                                << "null"
                                << "\u201cnull\u201d is a device, not a file" + tail;
        // Files in /proc present themselves as regular files, so the file type alone would not
        // turn this one away.
        QTest::addRow("/proc") << "proc"
                               << "status"
                               << "\u201cstatus\u201d is a live system file in /proc" + tail;
        QTest::addRow("folder") << "folder"
                                << "shots"
                                << "\u201cshots\u201d is a folder" + tail;
        // No branch of the test creates anything for this kind, so the path simply leads nowhere.
        QTest::addRow("missing") << "missing"
                                 << "gone.png"
                                 << "\u201cgone.png\u201d does not exist" + tail;
    }

    void prepareRefusesWhatIsNotAFile() {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QString, sentence);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString path = dir.filePath(name);
        const QByteArray native = QFile::encodeName(path);
        if (kind == QLatin1String("pipe")) {
            // Opening a pipe to read blocks until somebody writes. If the refusal came only after
            // opening, this test would hang rather than fail.
            QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        } else if (kind == QLatin1String("link to pipe")) {
            QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo"))).constData(), 0600), 0);
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("fifo")), path));
        } else if (kind == QLatin1String("socket")) {
            // The structure starts zeroed, and that supplies the terminator the copy below leaves
            // out. The path must be shorter than sun_path, which on Linux holds 108 bytes.
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::copy(native.begin(), native.end(), address.sun_path);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            // Binding creates the socket's entry in the file system, and it stays there after the
            // descriptor is closed.
            QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
            ::close(fd);
        } else if (kind == QLatin1String("device")) {
            path = QStringLiteral("/dev/null");
        } else if (kind == QLatin1String("proc")) {
            path = QStringLiteral("/proc/self/status");
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir(dir.path()).mkdir(name));
        }
        try {
            ImageSource::prepare(ImageInput::rawFile(path), QStringLiteral("unused.png"));
            // Reached only when nothing was thrown, which means the path was accepted.
            QFAIL("prepared");
        } catch (const UserFacingError& error) {
            QCOMPARE(error.description(), sentence);
        }
    }

    // "link/../shot.png" is the shot.png beside the link's target, as the shell opens it, not
    // the one beside the link that a textual clean-up would pick.
    void prepareResolvesDotDotOnTheFileSystem() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString base = QFileInfo(dir.path()).canonicalFilePath();
        QVERIFY(QDir(base).mkpath(QStringLiteral("real/inner")));
        QVERIFY(writeFile(base + QStringLiteral("/real/shot.png"), "meant"));
        QVERIFY(writeFile(base + QStringLiteral("/shot.png"), "decoy"));
        // QFile::link() takes the target first and the link's name second. Through this link, ".."
        // leads from real/inner up to real, where the file reads "meant"; striking "link/.." from
        // the text would lead to "decoy".
        QVERIFY(QFile::link(base + QStringLiteral("/real/inner"), base + QStringLiteral("/link")));
        const PreparedImage prepared = ImageSource::prepare(
            ImageInput::rawFile(base + QStringLiteral("/link/../shot.png")), QStringLiteral("unused.png"));
        QCOMPARE(prepared,
                 (PreparedImage{base + QStringLiteral("/real/shot.png"), QStringLiteral("shot.png")}));
    }

    // Not a name in the shared temporary folder, which another user could make first: a folder
    // inside the user's own cache folder.
    void temporaryFolderWithoutRuntimeDir() {
        qunsetenv("XDG_RUNTIME_DIR");
        QTemporaryDir cache;
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
        // A failed check returns from the function early. The guard removes the variable even
        // then, so that later tests do not see a cache folder that is gone.
        const auto restore = qScopeGuard([] { qunsetenv("XDG_CACHE_HOME"); });
        const QString folder = ImageSource::temporaryFolder();
        QCOMPARE(folder, cache.path() + QStringLiteral("/Ferrywick/runtime"));
        QVERIFY(!folder.startsWith(QDir::tempPath() + QStringLiteral("/ferrywick-")));
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(QFileInfo(folder).permissions() & 0x0077, QFile::Permissions());
    }

    // Each row spoils one property of the folder: its mode, its being a real folder rather than a
    // link or a file, or its owner.
    void temporaryFolderRefusedUnlessPrivate_data() {
        QTest::addColumn<QString>("problem");
        QTest::addRow("open to others") << "mode";
        QTest::addRow("a link") << "link";
        QTest::addRow("a file") << "file";
        QTest::addRow("someone else's") << "owner";
    }

    void temporaryFolderRefusedUnlessPrivate() {
        QFETCH(QString, problem);
        // This is the path prepare() would use, occupied beforehand by something it must refuse.
        const QString folder = m_runtime->filePath(QStringLiteral("Ferrywick"));
        const QByteArray native = QFile::encodeName(folder);
        QTemporaryDir elsewhere;
        if (problem == QLatin1String("mode")) {
            QVERIFY(::mkdir(native.constData(), 0755) == 0);
            // The mode given to mkdir is reduced by the umask; chmod sets it exactly, so the
            // folder is open to others on any system.
            QVERIFY(::chmod(native.constData(), 0755) == 0);
        } else if (problem == QLatin1String("link")) {
            // The link's target is itself private, which leaves the link as the only reason to
            // refuse.
            QVERIFY(::chmod(QFile::encodeName(elsewhere.path()).constData(), 0700) == 0);
            QVERIFY(QFile::link(elsewhere.path(), folder));
        } else if (problem == QLatin1String("file")) {
            QVERIFY(writeFile(folder, "x"));
        } else {
            // Only root may give a folder away, so for other users this row is skipped rather than
            // failed. The mode is 0700 here, so the owner is all that is wrong.
            if (::geteuid() != 0)
                QSKIP("giving a folder to another user needs root");
            QVERIFY(::mkdir(native.constData(), 0700) == 0);
            QVERIFY(::chown(native.constData(), 65534, 65534) == 0);
        }

        try {
            ImageSource::prepare(ImageInput::pngData("secret", QStringLiteral("a.png")), QString());
            QFAIL("the folder was accepted");
        } catch (const UserFacingError& error) {
            QVERIFY2(error.description().contains(QStringLiteral("is not private")),
                     qPrintable(error.description()));
            QVERIFY(error.description().contains(folder));
        }
        // Nothing may have been written through the link into the folder it points to.
        QVERIFY(QDir(elsewhere.path()).isEmpty());
        // In the row with a plain file there is no folder to look into. In the others the folder
        // must hold no file, hidden ones included, so the image was not stored before the refusal.
        QVERIFY(!QFileInfo(folder).isDir() || QDir(folder).isEmpty(QDir::Files | QDir::Hidden));
    }

private:
    // Replaced by init() before each run; the last folder is removed together with the test
    // object.
    std::unique_ptr<QTemporaryDir> m_runtime;
};

// Returns the result of qExec(), which is 0 when every test passed, so a caller can combine it
// with those of other test classes.
int runImageSourceTest(int argc, char** argv) {
    ImageSourceTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ImageSourceTest.moc"
