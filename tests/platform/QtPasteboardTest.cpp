/*
 * Puts content on the real X clipboard with xclip and checks what QtPasteboard and ImageSource
 * make of it, then goes the other way and lets xclip read text that QtPasteboard wrote. The image
 * test is driven by a table whose rows name the outcome their bytes must lead to. copyWithXclip
 * leaves an xclip process running as the clipboard's owner, and cleanup ends it and waits until
 * the clipboard is empty, so one test's content cannot pass for the next one's.
 */
#include "QtPasteboard.h"
#include "ImageSource.h"
#include "ImageSourceError.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QtEndian>

#include <memory>
#include <vector>

namespace {

// What reading a row's content must end in. A PNG comes back byte for byte (identical), another
// format as a PNG with the same pixels (reencoded). Bytes offered as PNG that are none give
// couldNotEncode. noImage and notAnImage end in the same error, but for noImage the clipboard
// still claims to have an image.
enum class Outcome { identical, reencoded, couldNotEncode, noImage, notAnImage };

QImage sampleImage() {
    QImage image(32, 20, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    // A line of changing colours that wraps to the top at x = 20, so swapped channels or shifted
    // rows show up when pictures are compared.
    for (int x = 0; x < 32; ++x)
        image.setPixelColor(x, x % 20, QColor(x * 8, 255 - x * 8, 40));
    return image;
}

// A quality of -1 leaves the choice to the format's own default.
QByteArray encoded(const QImage& image, const char* format, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

// A BMP header that promises a 100000 x 100000 picture: decoding must give up, not allocate it.
QByteArray bmpClaimingHugeSize() {
    QByteArray bytes(54, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    // The header fields in file order: total size 118, pixel data from byte 54, an info header of
    // 40 bytes, width, height, one plane, 32 bits per pixel. At 4 bytes per pixel the promised
    // picture would take 40 GB, while 64 bytes of it follow.
    qToLittleEndian<quint32>(54 + 64, bytes.data() + 2);
    qToLittleEndian<quint32>(54, bytes.data() + 10);
    qToLittleEndian<quint32>(40, bytes.data() + 14);
    qToLittleEndian<qint32>(100000, bytes.data() + 18);
    qToLittleEndian<qint32>(100000, bytes.data() + 22);
    qToLittleEndian<quint16>(1, bytes.data() + 26);
    qToLittleEndian<quint16>(32, bytes.data() + 28);
    return bytes + QByteArray(64, '\x7f');
}

// QImage treats pictures of different pixel formats as unequal even when they look the same, and a
// decoder picks its own format, so both sides are converted before comparing.
QImage normalized(const QImage& image) {
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class QtPasteboardTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void cleanup() {
        // Our own xclip children; each serves its copy until another owner takes the clipboard.
        for (auto& process : m_owners) {
            process->kill();
            process->waitForFinished();
        }
        // A test that started no xclip has no owner whose exit would empty the clipboard, so
        // waiting for that would run into the timeout.
        if (m_owners.empty())
            return;
        m_owners.clear();
        // Without an owner in between, the next copy cannot be mistaken for this one.
        const QClipboard* clipboard = QGuiApplication::clipboard();
        QTRY_VERIFY_WITH_TIMEOUT(!clipboard->mimeData() || clipboard->mimeData()->formats().isEmpty(), 20000);
    }

    void imagesFromAnotherProgram_data() {
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Outcome>("outcome");

        const QByteArray png = encoded(sampleImage(), "png");
        QTest::addRow("png") << "image/png" << png << Outcome::identical;
        // Bytes after the end chunk are still a PNG to every reader; 50 MB exercise the
        // incremental X transfer.
        QTest::addRow("png of 50 MB")
            << "image/png" << png + QByteArray(50 * 1024 * 1024, 'z') << Outcome::identical;
        // The offered type alone makes this count as an image; that the bytes are no PNG shows up
        // when they are read.
        QTest::addRow("50 MB that are not a png")
            << "image/png" << QByteArray(50 * 1024 * 1024, '\xab') << Outcome::couldNotEncode;
        // Twelve bytes are the 8-byte PNG signature and the length field of the first chunk: it
        // begins like a PNG and then has nothing to decode.
        QTest::addRow("png cut short") << "image/png" << png.left(12) << Outcome::couldNotEncode;
        QTest::addRow("bmp") << "image/bmp" << encoded(sampleImage(), "bmp") << Outcome::reencoded;
        QTest::addRow("bmp claiming a huge size") << "image/bmp" << bmpClaimingHugeSize() << Outcome::noImage;
        // The header sends the reader to a directory at offset 8, where just the four letters
        // stand. The length is given because the zero bytes would otherwise end the string early.
        QTest::addRow("malformed tiff")
            << "image/tiff" << QByteArray("II*\0\x08\0\0\0junk", 12) << Outcome::noImage;
        QTest::addRow("text") << "text/plain" << QByteArray("just words") << Outcome::notAnImage;
    }

    void imagesFromAnotherProgram() {
        QFETCH(QString, mimeType);
        QFETCH(QByteArray, content);
        QFETCH(Outcome, outcome);

        QtPasteboard pasteboard;
        copyWithXclip(pasteboard, mimeType, content);

        // The noImage rows expect true here: the question is answered without decoding, so broken
        // image data still counts until it is read.
        QCOMPARE(ImageSource::clipboardHasImage(pasteboard), outcome != Outcome::notAnImage);
        QByteArray png;
        std::optional<ImageSourceError::Case> error;
        // The error is kept rather than checked on the spot, so that the switch can also fail a
        // row that threw when it should not have, or the reverse.
        try {
            png = ImageSource::clipboardPNGData(pasteboard);
        } catch (const ImageSourceError& e) {
            error = e.errorCase();
        }

        switch (outcome) {
        case Outcome::identical:
            QVERIFY(!error);
            // For the padded PNG this also shows that the 50 MB after the end chunk were neither
            // cut off nor lost on the way.
            QCOMPARE(ImageSource::hash(png), ImageSource::hash(content));
            break;
        case Outcome::reencoded:
            QVERIFY(!error);
            QCOMPARE(normalized(QImage::fromData(png, "png")), normalized(sampleImage()));
            break;
        case Outcome::couldNotEncode:
            QCOMPARE(error, std::optional(ImageSourceError::couldNotEncodeImage));
            break;
        case Outcome::noImage:
        case Outcome::notAnImage:
            QCOMPARE(error, std::optional(ImageSourceError::noImageOnClipboard));
            break;
        }
    }

    void copiedImageFileIsLoadedAndReencoded() {
        // Stored uncompressed, so the re-encoded bytes necessarily differ from the file's.
        const QByteArray fileBytes = encoded(sampleImage(), "png", 100);
        const QString imagePath = writeFile(QStringLiteral("copied picture.png"), fileBytes);
        const QString textPath = writeFile(QStringLiteral("notes.txt"), "not an image");
        // The text file comes first, so taking simply the first entry would fail. The space in the
        // picture's name travels as %20 and must be decoded again in the path.
        const QByteArray uris = QUrl::fromLocalFile(textPath).toEncoded() + "\r\n" +
                                QUrl::fromLocalFile(imagePath).toEncoded() + "\r\n";

        QtPasteboard pasteboard;
        copyWithXclip(pasteboard, QStringLiteral("text/uri-list"), uris);
        QCOMPARE(pasteboard.imageFilePaths(), QStringList{imagePath});
        QVERIFY(ImageSource::clipboardHasImage(pasteboard));
        const QByteArray png = ImageSource::clipboardPNGData(pasteboard);
        // Unlike PNG data offered directly, a copied file is decoded and encoded anew, even if it
        // is a PNG already.
        QVERIFY(png != fileBytes);
        QCOMPARE(normalized(QImage::fromData(png, "png")), normalized(sampleImage()));
    }

    void fileListWithoutImagesIsNoImage() {
        const QString textPath = writeFile(QStringLiteral("readme.txt"), "words");
        QtPasteboard pasteboard;
        // One file exists but is no image, the other has an image's name but does not exist;
        // neither may be listed. The last entry has no line end, which a URI list may also arrive
        // with.
        copyWithXclip(pasteboard, QStringLiteral("text/uri-list"),
                      QUrl::fromLocalFile(textPath).toEncoded() + "\r\n" +
                          QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("gone.png"))).toEncoded());
        QVERIFY(pasteboard.imageFilePaths().isEmpty());
        QVERIFY(!ImageSource::clipboardHasImage(pasteboard));
    }

    void writtenTextIsReadByOtherPrograms() {
        QtPasteboard pasteboard;
        QSignalSpy changed(&pasteboard, &Pasteboard::changed);
        const qint64 before = pasteboard.changeCount();
        // The accented letter shows whether the text crosses over as UTF-8.
        const QString path = QStringLiteral("/home/dev/.ferrywick/host/screenshot-20240101-120000 é.png");
        QVERIFY(pasteboard.writeText(path));
        QTRY_VERIFY(pasteboard.changeCount() > before);
        QVERIFY(changed.count() >= 1);
        QVERIFY(!ImageSource::clipboardHasImage(pasteboard));

        QProcess reader;
        // The spy is in place before the start, so even a very quick exit is not missed.
        QSignalSpy finished(&reader, &QProcess::finished);
        // Started asynchronously: we own the selection and must keep answering while xclip asks.
        reader.start(QStringLiteral("xclip"),
                     {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
        QVERIFY(finished.wait(10000));
        QCOMPARE(QString::fromUtf8(reader.readAllStandardOutput()), path);
    }

private:
    // Overwrites a file of the same name. The file is closed when the function returns, so a
    // process started afterwards finds it complete. A failure ends the whole run, because QVERIFY
    // cannot leave a function that returns a value.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // Copies as another program would, with the pasteboard read the way a running watcher reads it.
    void copyWithXclip(QtPasteboard& pasteboard, const QString& mimeType, const QByteArray& content) {
        pasteboard.setWatched(true);
        const QString file = writeFile(QStringLiteral("clip.bin"), content);
        auto process = std::make_unique<QProcess>();
        // -quiet keeps xclip in the foreground as our child, so it can be ended by its pid.
        const QStringList arguments{QStringLiteral("-quiet"),
                                    QStringLiteral("-selection"),
                                    QStringLiteral("clipboard"),
                                    QStringLiteral("-t"),
                                    mimeType,
                                    QStringLiteral("-i"),
                                    file};
        process->start(QStringLiteral("xclip"), arguments);
        // This shows that the program runs, not that it has taken the clipboard yet; the wait
        // below covers that.
        QVERIFY2(process->waitForStarted(), "xclip is missing");
        // The process must outlive this function: destroying a QProcess kills its child, and the
        // content would leave the clipboard with it.
        m_owners.push_back(std::move(process));
        // The previous owner's exit also moves the count, so wait for the new content itself.
        const QClipboard* clipboard = QGuiApplication::clipboard();
        QTRY_VERIFY_WITH_TIMEOUT(clipboard->mimeData() && clipboard->mimeData()->hasFormat(mimeType), 20000);
        QTRY_VERIFY(pasteboard.changeCount() > 0);
    }

    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<QProcess>> m_owners;
};

// QClipboard needs a GUI application, so the guiless main would not do here.
QTEST_MAIN(QtPasteboardTest)
#include "QtPasteboardTest.moc"
