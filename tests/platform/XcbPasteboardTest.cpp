#include "XcbPasteboard.h"
#include "ClipboardWatcher.h"
#include "ImageSource.h"
#include "ImageSourceError.h"
#include "XcbHostileOwner.h"
#include "XcbStallingOwner.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <csignal>
#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

QImage sampleImage() {
    QImage image(32, 20, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    for (int x = 0; x < 32; ++x)
        image.setPixelColor(x, x % 20, QColor(x * 8, 255 - x * 8, 40));
    return image;
}

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

QImage normalized(const QImage& image) {
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// The X11 reader against the real X server, with xclip as the other program.
class XcbPasteboardTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY2(QGuiApplication::platformName() == "xcb", "needs an X display (DISPLAY)");
        QVERIFY(m_dir.isValid());
    }

    void cleanup() {
        for (auto& process : m_owners) {
            process->kill();
            process->waitForFinished();
        }
        m_owners.clear();
        // Until the server has seen them go, a new reader would still be told of their leaving.
        QTRY_VERIFY_WITH_TIMEOUT(clipboardOwner() == XCB_NONE, 10000);
    }

    void contentFromAnotherProgram_data() {
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("expectedPng"); // empty: no image
        const QByteArray png = encoded(sampleImage(), "png");
        const QByteArray bigPng = png + QByteArray(50 * 1024 * 1024, 'z');
        QTest::addRow("png") << "image/png" << png << png;
        // xclip sends this much in INCR chunks.
        QTest::addRow("png of 50 MB") << "image/png" << bigPng << bigPng;
        // Under xclip's chunk size: one property, read in parts.
        QTest::addRow("png of 1 MB") << "image/png" << png + QByteArray(1024 * 1024 + 3, 'z')
                                     << png + QByteArray(1024 * 1024 + 3, 'z');
        QTest::addRow("png past the 64 MiB cap")
            << "image/png" << png + QByteArray(65 * 1024 * 1024, 'z') << QByteArray();
        QTest::addRow("bmp") << "image/bmp" << encoded(sampleImage(), "bmp") << png;
        QTest::addRow("text") << "text/plain" << QByteArray("just words") << QByteArray();
    }

    void contentFromAnotherProgram() {
        QFETCH(QString, mimeType);
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, expectedPng);

        auto pasteboard = watchedPasteboard({});
        QVERIFY(pasteboard);
        QSignalSpy changed(pasteboard.get(), &Pasteboard::changed);
        copyWithXclip(mimeType, content);
        QVERIFY(changed.wait(20000));
        QCOMPARE(pasteboard->changeCount(), 1);

        QCOMPARE(ImageSource::clipboardHasImage(*pasteboard), !expectedPng.isEmpty());
        if (expectedPng.isEmpty())
            return;
        const QByteArray png = ImageSource::clipboardPNGData(*pasteboard);
        if (mimeType == QLatin1String("image/png")) {
            QCOMPARE(ImageSource::hash(png), ImageSource::hash(expectedPng));
            // Worked out as the parts and chunks arrived.
            QCOMPARE(pasteboard->pngSha256(), ImageSource::hash(expectedPng));
        } else
            QCOMPARE(normalized(QImage::fromData(png, "png")), normalized(sampleImage()));
    }

    // A newer copy made while a large one is still arriving, in parts of INCR chunks, is read
    // whole and alone: nothing of the abandoned transfer mixes into it, and the old one is
    // never announced.
    void newerCopyWhileALargeOneArrives() {
        auto pasteboard = watchedPasteboard({.timeout = 60s});
        QVERIFY(pasteboard);
        QSignalSpy changed(pasteboard.get(), &Pasteboard::changed);
        const QByteArray png = encoded(sampleImage(), "png");
        QProcess* first = copyWithXclip(QStringLiteral("image/png"), png + QByteArray(60 * 1024 * 1024, 'a'));
        QTRY_VERIFY_WITH_TIMEOUT(pasteboard->bytesFetched() > 6 * 1024 * 1024, 20000);
        QVERIFY(pasteboard->isFetching());
        // Held mid-transfer, so that it cannot finish before the next copy's xclip has started.
        QCOMPARE(::kill(pid_t(first->processId()), SIGSTOP), 0);

        const QByteArray second =
            encoded(sampleImage().mirrored(), "png") + QByteArray(9 * 1024 * 1024 + 3, 'b');
        copyWithXclip(QStringLiteral("image/png"), second);
        QVERIFY(changed.wait(30000));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(ImageSource::hash(pasteboard->pngData()), ImageSource::hash(second));
    }

    // The cap holds for a copy in one property too: the first part tells its size, and the rest
    // is not read. The next copy is read as usual.
    void capHoldsForOneProperty() {
        auto pasteboard = watchedPasteboard({.timeout = 60s, .maxBytes = 256 * 1024});
        QVERIFY(pasteboard);
        QSignalSpy changed(pasteboard.get(), &Pasteboard::changed);
        const QByteArray png = encoded(sampleImage(), "png");
        copyWithXclip(QStringLiteral("image/png"), png + QByteArray(1024 * 1024, 'z'));
        QVERIFY(changed.wait(20000));
        QVERIFY(!ImageSource::clipboardHasImage(*pasteboard));

        copyWithXclip(QStringLiteral("image/png"), png);
        QVERIFY(changed.wait(20000));
        QCOMPARE(pasteboard->pngData(), png);
    }

    void copiedImageFileIsFound() {
        const QString imagePath =
            writeFile(QStringLiteral("copied picture.png"), encoded(sampleImage(), "png"));
        const QString textPath = writeFile(QStringLiteral("notes.txt"), "not an image");
        auto pasteboard = watchedPasteboard({});
        QVERIFY(pasteboard);
        QSignalSpy changed(pasteboard.get(), &Pasteboard::changed);
        copyWithXclip(QStringLiteral("text/uri-list"), QUrl::fromLocalFile(textPath).toEncoded() + "\r\n" +
                                                           QUrl::fromLocalFile(imagePath).toEncoded() +
                                                           "\r\n");
        QVERIFY(changed.wait(20000));
        QCOMPARE(pasteboard->imageFilePaths(), QStringList{imagePath});
    }

    // A hung owner neither holds up the next copy nor the event loop, and after its time
    // limit it reads as empty.
    void ownerThatNeverAnswers() {
        auto patient = watchedPasteboard({.timeout = 60s});
        auto hasty = watchedPasteboard({.timeout = 300ms});
        QVERIFY(patient && hasty);
        const QByteArray png = encoded(sampleImage(), "png");
        copyWithXclip(QStringLiteral("image/png"), png);
        QTRY_COMPARE_WITH_TIMEOUT(patient->pngData(), png, 20000);
        QTRY_COMPARE(hasty->pngData(), png);
        const qint64 hastyCount = hasty->changeCount();

        XcbStallingOwner stalled;
        QVERIFY(stalled.takeClipboard());
        QTRY_VERIFY(patient->isFetching());
        QTRY_COMPARE(hasty->changeCount(), hastyCount + 1);
        QVERIFY(!hasty->isFetching());
        QVERIFY(!ImageSource::clipboardHasImage(*hasty));

        // Well within the patient reader's minute: the new owner replaces the stalled one at once.
        const QByteArray second = encoded(sampleImage().mirrored(), "png");
        copyWithXclip(QStringLiteral("image/png"), second);
        QTRY_COMPARE_WITH_TIMEOUT(patient->pngData(), second, 20000);
        QVERIFY(!patient->isFetching());
    }

    // Our own write is served by Qt on the same thread that reads it back: no deadlock.
    void writtenTextIsReadByOtherProgramsAndByUs() {
        auto pasteboard = watchedPasteboard({.timeout = 60s});
        QVERIFY(pasteboard);
        QSignalSpy changed(pasteboard.get(), &Pasteboard::changed);
        const QString path = QStringLiteral("/home/dev/.ferrywick/host/screenshot-20240101-120000 é.png");
        QVERIFY(pasteboard->writeText(path));
        QVERIFY(changed.wait(30000));
        QVERIFY(!pasteboard->isFetching());
        QVERIFY(!ImageSource::clipboardHasImage(*pasteboard));

        QProcess reader;
        QSignalSpy finished(&reader, &QProcess::finished);
        reader.start(QStringLiteral("xclip"),
                     {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
        QVERIFY(finished.wait(10000));
        QCOMPARE(QString::fromUtf8(reader.readAllStandardOutput()), path);
        QGuiApplication::clipboard()->clear();
    }

    void ownerLeavingEmptiesTheClipboard() {
        auto pasteboard = watchedPasteboard({});
        QVERIFY(pasteboard);
        copyWithXclip(QStringLiteral("image/png"), encoded(sampleImage(), "png"));
        QTRY_VERIFY_WITH_TIMEOUT(!pasteboard->pngData().isEmpty(), 20000);
        const qint64 count = pasteboard->changeCount();
        cleanup();
        QTRY_COMPARE(pasteboard->changeCount(), count + 1);
        QVERIFY(pasteboard->pngData().isEmpty());
    }

    // With paste mode off a copy is noticed, but its owner is asked for nothing: xclip serves
    // exactly one request and quits, so it must still be there to serve ours afterwards.
    void ownerIsAskedNothingWhileNobodyWatches_data() {
        QTest::addColumn<bool>("watcherRanBefore");
        QTest::addRow("never watched") << false;
        QTest::addRow("watcher stopped") << true;
    }

    void ownerIsAskedNothingWhileNobodyWatches() {
        QFETCH(bool, watcherRanBefore);
        auto pasteboard = XcbPasteboard::connectTo(QString());
        QVERIFY(pasteboard);
        int handedOn = 0;
        ClipboardWatcher watcher(*pasteboard, [&](QByteArray, QString) { ++handedOn; });
        if (watcherRanBefore) {
            watcher.start();
            watcher.stop();
        }
        const qint64 before = pasteboard->changeCount();
        const QByteArray png = encoded(sampleImage(), "png");
        QProcess* owner = copyWithXclip(QStringLiteral("image/png"), png, {QStringLiteral("-loops"), "1"});
        QTRY_VERIFY_WITH_TIMEOUT(pasteboard->changeCount() > before, 20000);
        QVERIFY(!pasteboard->isFetching());
        QVERIFY(pasteboard->pngData().isEmpty());
        QCoreApplication::sendPostedEvents();
        QCOMPARE(handedOn, 0);

        QCOMPARE(owner->state(), QProcess::Running);
        QSignalSpy ownerDone(owner, &QProcess::finished);
        QCOMPARE(pasteWithXclip(QStringLiteral("image/png")), png);
        QVERIFY(ownerDone.count() == 1 || ownerDone.wait(10000));
    }

    // The control of the case above: a running watcher does ask, and the same owner is gone
    // after its one answer.
    void runningWatcherAsksTheOwner() {
        auto pasteboard = XcbPasteboard::connectTo(QString(), {.timeout = 60s});
        QVERIFY(pasteboard);
        ClipboardWatcher watcher(*pasteboard, [](QByteArray, QString) {});
        watcher.start();
        QProcess* owner = copyWithXclip(QStringLiteral("image/png"), encoded(sampleImage(), "png"),
                                        {QStringLiteral("-loops"), "1"});
        QSignalSpy ownerDone(owner, &QProcess::finished);
        // The event loop must run: the reader is driven by it.
        QVERIFY(ownerDone.wait(20000));
    }

    // What the watcher looked at is let go at once: a 40 MB copy is not kept until the next one.
    void watcherLetsGoOfWhatItLookedAt() {
        auto pasteboard = XcbPasteboard::connectTo(QString(), {.timeout = 60s});
        QVERIFY(pasteboard);
        QList<QByteArray> handedOn;
        ClipboardWatcher watcher(*pasteboard, [&](QByteArray png, QString) { handedOn.append(png); });
        watcher.start();
        const QByteArray png = encoded(sampleImage(), "png") + QByteArray(40 * 1024 * 1024, 'z');
        copyWithXclip(QStringLiteral("image/png"), png);
        QTRY_COMPARE_WITH_TIMEOUT(handedOn.size(), 1, 30000);
        QCOMPARE(handedOn.first(), png);
        QVERIFY(pasteboard->pngData().isEmpty());
        QVERIFY(!ImageSource::clipboardHasImage(*pasteboard));
        // The bytes handed on are the consumer's alone.
        QVERIFY(handedOn.first().isDetached());
    }

    // The list of formats is only believed when it is one: type ATOM, format 32, and only its
    // first few hundred entries are looked at, whatever an owner sends.
    void hostileListOfFormats_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("pngAt");
        QTest::addColumn<bool>("pngAsked");
        QTest::addRow("atoms") << "ATOM/32" << 2 << true;
        QTest::addRow("typed as text") << "STRING/8" << 2 << false;
        QTest::addRow("atoms in bytes") << "ATOM/8" << 2 << false;
        QTest::addRow("100,000 formats, png last") << "ATOM/32" << 99999 << false;
        QTest::addRow("100,000 formats, png early") << "ATOM/32" << 10 << true;
    }

    void hostileListOfFormats() {
        QFETCH(QString, shape);
        QFETCH(int, pngAt);
        QFETCH(bool, pngAsked);
        auto pasteboard = watchedPasteboard({.timeout = 60s});
        QVERIFY(pasteboard);
        XcbHostileOwner owner;
        QVERIFY(owner.connectToDisplay());
        const xcb_atom_t targets = owner.atom("TARGETS");
        XcbHostileOwner::Answer answer;
        answer.type = shape.startsWith(QLatin1String("ATOM")) ? XCB_ATOM_ATOM : XCB_ATOM_STRING;
        answer.format = shape.endsWith(QLatin1String("/32")) ? 32 : 8;
        const int count = pngAt > 100 ? 100000 : 20;
        // Atoms the server never handed out: their names come back as errors.
        for (int i = 0; i < count; ++i)
            answer.atoms.append(xcb_atom_t(0x3fff0000 + i));
        answer.atoms[pngAt] = owner.atom("image/png");
        const qint64 before = pasteboard->changeCount();
        QVERIFY(owner.takeClipboard(answer));
        QTRY_VERIFY_WITH_TIMEOUT(pasteboard->changeCount() > before, 30000);
        QVERIFY(!pasteboard->isFetching());
        QCOMPARE(owner.requests().value(0), targets);
        QCOMPARE(owner.requests().size() > 1, pngAsked);
    }

private:
    QByteArray pasteWithXclip(const QString& mimeType) {
        QProcess reader;
        QSignalSpy finished(&reader, &QProcess::finished);
        reader.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                               QStringLiteral("clipboard"), QStringLiteral("-t"), mimeType});
        if (!finished.wait(10000))
            return QByteArrayLiteral("<xclip did not finish>");
        return reader.readAllStandardOutput();
    }

    // A reader that fetches, the way it does while a clipboard watcher runs.
    static std::unique_ptr<XcbPasteboard> watchedPasteboard(Pasteboard::ReadLimits limits) {
        auto pasteboard = XcbPasteboard::connectTo(QString(), limits);
        if (pasteboard)
            pasteboard->setWatched(true);
        return pasteboard;
    }

    static xcb_window_t clipboardOwner() {
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        const char name[] = "CLIPBOARD";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, strlen(name), name), nullptr);
        xcb_get_selection_owner_reply_t* owner =
            atom ? xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom),
                                                 nullptr)
                 : nullptr;
        const xcb_window_t window = owner ? owner->owner : xcb_window_t(XCB_NONE);
        free(owner);
        free(atom);
        xcb_disconnect(connection);
        return window;
    }

    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    QProcess* copyWithXclip(const QString& mimeType, const QByteArray& content,
                            const QStringList& options = {}) {
        const QString file = writeFile(QStringLiteral("clip-%1.bin").arg(m_owners.size()), content);
        auto process = std::make_unique<QProcess>();
        // -quiet keeps xclip in the foreground as our child, so it can be ended by its pid.
        const QStringList arguments = QStringList{QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                                  QStringLiteral("clipboard"), QStringLiteral("-t"), mimeType}
                                      << options << QStringList{QStringLiteral("-i"), file};
        process->start(QStringLiteral("xclip"), arguments);
        if (!process->waitForStarted())
            qFatal("xclip is missing");
        m_owners.push_back(std::move(process));
        return m_owners.back().get();
    }

    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<QProcess>> m_owners;
};

QTEST_MAIN(XcbPasteboardTest)
#include "XcbPasteboardTest.moc"
