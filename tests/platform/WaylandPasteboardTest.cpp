/*
 * Runs WaylandDataControlPasteboard against a headless sway, with wl-copy and wl-paste as the
 * other programs, and checks how PasteboardSelection picks a way to the clipboard. One compositor
 * serves the whole run, and tests that need it are skipped when it is not there. A pasteboard
 * notices copies at any time but reads them only while watched, so connectPasteboard hands it out
 * already watched. A typical test notes the counter or clears its signal spy, copies, lets the
 * event loop deliver the change, and then reads.
 */
#include "ClipboardWatcher.h"
#include "HeadlessSway.h"
#include "PasteboardSelection.h"
#include "WaylandDataControlPasteboard.h"
#include "WaylandStallingOwner.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace std::chrono_literals;
using Path = PasteboardSelection::Path;
using Facts = PasteboardSelection::SessionFacts;

// Both types are columns of the choosesPath table, and Qt Test stores column values through the
// meta-type system.
Q_DECLARE_METATYPE(PasteboardSelection::Path)
Q_DECLARE_METATYPE(PasteboardSelection::SessionFacts)

namespace {

// Noise does not compress, so the PNG is larger than a pipe's buffer and arrives in pieces.
QByteArray encodedNoise(const char* format, int side) {
    QImage image(side, side, QImage::Format_RGB32);
    // The fixed seed makes the result repeatable: equal format and side give equal bytes. At 300 x
    // 300 the colours alone are 270000 bytes, which PNG can hardly shrink.
    QRandomGenerator random(42);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, random.generate());
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

// Qt Test runs the slots in the order they are declared. carriesOnWhenCompositorGoes stops and
// restarts the shared compositor, so whatever is declared after it works with the restarted one.
class WaylandPasteboardTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void choosesPath_data();
    void choosesPath();
    void probeSeesDataControl();
    void startsOnDataControlUnderSway();
    void deadXDisplayFallsBackToWayland();

    void noticesCopiedPngAndReadsItUnchanged();
    void readsTiffOtherImagesAndFileLists();
    void ownsClipboardTextUntilReplaced();
    void givesUpOnOwnerThatNeverDelivers();
    void silentOwnerHoldsNothingUp();
    void refusesOfferLargerThanCap();
    void carriesOnWhenCompositorGoes();
    void ownerIsAskedNothingWhileNobodyWatches_data();
    void ownerIsAskedNothingWhileNobodyWatches();
    void watcherLetsGoOfWhatItLookedAt();

private:
    // The result is null when no connection came about, so callers check it first. The limits are
    // the time a read may take and the most bytes it may bring; empty braces leave them to the
    // defaults of ReadLimits.
    std::unique_ptr<WaylandDataControlPasteboard>
    connectPasteboard(WaylandDataControlPasteboard::ReadLimits limits);
    // Runs wl-copy with stdin from data; returns once the copy is on the clipboard.
    bool copy(const QString& mimeType, const QByteArray& data, const QStringList& options = {});
    // Runs wl-paste with arguments, keeping the event loop alive so our own source can answer.
    QByteArray paste(const QStringList& arguments);
    QString writeFile(const QString& name, const QByteArray& data);

    HeadlessSway m_sway;
    QTemporaryDir m_files;
};

void WaylandPasteboardTest::initTestCase() {
    QVERIFY(m_files.isValid());
    // Merely a warning, because choosesPath needs no compositor and should run anyway.
    if (!m_sway.start())
        qWarning("headless sway could not run here: %s", qPrintable(m_sway.errorString()));
}

void WaylandPasteboardTest::cleanupTestCase() {
    m_sway.stop();
}

// A macro, because QSKIP returns from the function it stands in; inside a helper it would leave
// the helper and the test would go on. It asks anew in each test whether sway runs.
#define REQUIRE_SWAY()                                                                                       \
    do {                                                                                                     \
        if (!m_sway.isRunning())                                                                             \
            QSKIP(qPrintable(QStringLiteral("headless sway is not running: ") + m_sway.errorString()));      \
    } while (false)

std::unique_ptr<WaylandDataControlPasteboard>
WaylandPasteboardTest::connectPasteboard(WaylandDataControlPasteboard::ReadLimits limits) {
    auto pasteboard = WaylandDataControlPasteboard::connectTo(m_sway.socketPath(), limits);
    // Read the way a running clipboard watcher reads it.
    if (pasteboard)
        pasteboard->setWatched(true);
    return pasteboard;
}

// The wl-copy started here exits once the copy is set, while a background process goes on serving
// the data. Waiting for it does not run this thread's event loop, so the pasteboard reports the
// change only when the test waits for it afterwards. False covers a missing program, a timeout, a
// crash and an error code.
bool WaylandPasteboardTest::copy(const QString& mimeType, const QByteArray& data,
                                 const QStringList& options) {
    QProcess wlCopy;
    wlCopy.setProcessEnvironment(m_sway.environment());
    wlCopy.setStandardInputFile(writeFile(QStringLiteral("copy-input"), data));
    // wl-copy stays behind to serve the data; it must not hold our pipes.
    wlCopy.setStandardOutputFile(QProcess::nullDevice());
    wlCopy.setStandardErrorFile(QProcess::nullDevice());
    const QStringList arguments = QStringList{QStringLiteral("--type"), mimeType} << options;
    wlCopy.start(QStringLiteral("wl-copy"), arguments);
    return wlCopy.waitForFinished(10000) && wlCopy.exitStatus() == QProcess::NormalExit &&
           wlCopy.exitCode() == 0;
}

QByteArray WaylandPasteboardTest::paste(const QStringList& arguments) {
    QProcess wlPaste;
    wlPaste.setProcessEnvironment(m_sway.environment());
    QSignalSpy finished(&wlPaste, &QProcess::finished);
    wlPaste.start(QStringLiteral("wl-paste"), arguments);
    // wait() runs the event loop, without which a text owned by this process could never be
    // delivered and wl-paste would hang. If the program is missing, the signal never comes and the
    // time runs out. The returned text cannot be mistaken for an empty clipboard.
    if (!finished.wait(10000))
        return QByteArrayLiteral("<wl-paste did not finish>");
    return wlPaste.readAllStandardOutput();
}

QString WaylandPasteboardTest::writeFile(const QString& name, const QByteArray& data) {
    QFile file(m_files.filePath(name));
    // Names are used again, as copy() does for its input; truncating keeps the tail of a longer
    // earlier content out.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
        qFatal("cannot write a test file");
    return file.fileName();
}

void WaylandPasteboardTest::choosesPath_data() {
    QTest::addColumn<Facts>("facts");
    QTest::addColumn<Path>("path");

    // The facts are, in order, the session type, the Wayland display, the X display, whether the
    // compositor offers data-control, and the Qt platform the user chose. An empty string means
    // not set.
    const QString none;
    const QString x11 = QStringLiteral("x11");
    const QString wayland = QStringLiteral("wayland");
    const QString socket = QStringLiteral("wayland-0");
    const QString xDisplay = QStringLiteral(":0");
    const QString xcb = QStringLiteral("xcb");

    QTest::addRow("X11 session") << Facts{x11, none, xDisplay, false, none} << Path::X11;
    // A session type of x11 wins over a reachable Wayland compositor, even one with data-control,
    // as long as there is an X display.
    QTest::addRow("X11 session inside a Wayland one")
        << Facts{x11, socket, xDisplay, true, none} << Path::X11;
    QTest::addRow("X display without a session type")
        << Facts{none, none, xDisplay, false, none} << Path::X11;
    QTest::addRow("tty with an X display")
        << Facts{QStringLiteral("tty"), none, xDisplay, false, none} << Path::X11;
    // Having an X display as well does not draw a Wayland session away from data-control.
    QTest::addRow("Wayland with data-control")
        << Facts{wayland, socket, xDisplay, true, none} << Path::WaylandDataControl;
    QTest::addRow("Wayland with data-control, no XWayland")
        << Facts{wayland, socket, none, true, none} << Path::WaylandDataControl;
    QTest::addRow("Wayland display without a session type")
        << Facts{none, socket, none, true, none} << Path::WaylandDataControl;
    // Without an X display the claimed session type counts for nothing, and the Wayland socket
    // decides.
    QTest::addRow("x11 claimed but only Wayland present")
        << Facts{x11, socket, none, true, none} << Path::WaylandDataControl;
    // The Qt platform plays no part once data-control is there; it matters in the GNOME rows
    // below.
    QTest::addRow("data-control whatever Qt runs on")
        << Facts{wayland, socket, xDisplay, true, wayland} << Path::WaylandDataControl;
    // Without data-control the X display is the next choice, unless the user has put Qt on
    // Wayland. Then the clipboard can be followed only while the program has the focus.
    QTest::addRow("Wayland without data-control (GNOME)")
        << Facts{wayland, socket, xDisplay, false, none} << Path::XWayland;
    QTest::addRow("GNOME with the user's xcb choice")
        << Facts{wayland, socket, xDisplay, false, xcb} << Path::XWayland;
    QTest::addRow("GNOME with the user's Wayland choice")
        << Facts{wayland, socket, xDisplay, false, wayland} << Path::FocusOnly;
    QTest::addRow("Wayland without data-control or X")
        << Facts{wayland, socket, none, false, none} << Path::FocusOnly;
    // With no display at all the choice still ends in a valid path rather than an error.
    QTest::addRow("nothing") << Facts{} << Path::FocusOnly;
}

void WaylandPasteboardTest::choosesPath() {
    QFETCH(Facts, facts);
    QFETCH(Path, path);

    QCOMPARE(PasteboardSelection::choose(facts), path);
    // Only the focus-only path has a limitation the user must be told about.
    QCOMPARE(PasteboardSelection(path).statusSentence().isEmpty(), path != Path::FocusOnly);
}

void WaylandPasteboardTest::probeSeesDataControl() {
    REQUIRE_SWAY();
    QVERIFY(PasteboardSelection::compositorOffersDataControl(m_sway.socketPath()));
    // A socket that does not exist must be answered with no, just like a compositor without the
    // protocol.
    QVERIFY(!PasteboardSelection::compositorOffersDataControl(
        m_files.filePath(QStringLiteral("no-such-socket"))));
}

void WaylandPasteboardTest::startsOnDataControlUnderSway() {
    REQUIRE_SWAY();
    const QProcessEnvironment saved = QProcessEnvironment::systemEnvironment();
    // Puts the variables back even when a failed check leaves the test early; otherwise later
    // tests would inherit them. A variable that was unset is removed again, since set-but-empty is
    // a different state.
    auto restore = qScopeGuard([&] {
        for (const char* name : {"XDG_SESSION_TYPE", "WAYLAND_DISPLAY", "DISPLAY", "QT_QPA_PLATFORM"}) {
            if (saved.contains(QLatin1String(name)))
                qputenv(name, saved.value(QLatin1String(name)).toLocal8Bit());
            else
                qunsetenv(name);
        }
    });
    qputenv("XDG_SESSION_TYPE", "wayland");
    qputenv("WAYLAND_DISPLAY", QFile::encodeName(m_sway.socketPath()));
    // An X display is named too, so the result cannot come merely from X being absent.
    qputenv("DISPLAY", ":99");
    qunsetenv("QT_QPA_PLATFORM");

    PasteboardSelection selection = PasteboardSelection::atStartup();
    QCOMPARE(selection.path(), Path::WaylandDataControl);
    // Choosing data-control in a Wayland session must not force a Qt platform.
    QVERIFY(qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"));
    const std::unique_ptr<Pasteboard> pasteboard = selection.createPasteboard();
    // The factory returns the base type, so the cast is what shows which implementation was made.
    QVERIFY(dynamic_cast<WaylandDataControlPasteboard*>(pasteboard.get()));
    // Asked again because creating the pasteboard must not have moved the selection to another
    // path.
    QCOMPARE(selection.path(), Path::WaylandDataControl);
    QVERIFY(selection.statusSentence().isEmpty());
}

// An X11 session whose X server is gone but whose Wayland compositor runs: Qt would pick xcb
// and abort; the program starts on Wayland instead.
void WaylandPasteboardTest::deadXDisplayFallsBackToWayland() {
    REQUIRE_SWAY();
    const QProcessEnvironment saved = QProcessEnvironment::systemEnvironment();
    auto restore = qScopeGuard([&] {
        for (const char* name : {"XDG_SESSION_TYPE", "WAYLAND_DISPLAY", "DISPLAY", "QT_QPA_PLATFORM"}) {
            if (saved.contains(QLatin1String(name)))
                qputenv(name, saved.value(QLatin1String(name)).toLocal8Bit());
            else
                qunsetenv(name);
        }
    });
    // A display number far above the ones Xvfb and XWayland hand out.
    const QString deadDisplay = QStringLiteral(":4711");
    // Checked first: if something answered on this display, the test would not be about a dead
    // server.
    QVERIFY(!PasteboardSelection::xServerAnswers(deadDisplay));
    qputenv("XDG_SESSION_TYPE", "x11");
    qputenv("WAYLAND_DISPLAY", QFile::encodeName(m_sway.socketPath()));
    qputenv("DISPLAY", QFile::encodeName(deadDisplay));
    qunsetenv("QT_QPA_PLATFORM");

    PasteboardSelection selection = PasteboardSelection::atStartup();
    QCOMPARE(selection.path(), Path::WaylandDataControl);
    // Taking the Wayland path alone would not keep Qt off the dead display; the variable has to be
    // set before a GUI application starts.
    QCOMPARE(qEnvironmentVariable("QT_QPA_PLATFORM"), QStringLiteral("wayland"));

    // A platform the user chose stays theirs.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The returned selection does not matter here, only what the call does to the environment.
    PasteboardSelection::atStartup();
    QCOMPARE(qEnvironmentVariable("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
}

void WaylandPasteboardTest::noticesCopiedPngAndReadsItUnchanged() {
    REQUIRE_SWAY();
    auto pasteboard = connectPasteboard({});
    QVERIFY(pasteboard);
    QCOMPARE(pasteboard->protocolName(), QStringLiteral("zwlr_data_control_manager_v1"));
    const qint64 before = pasteboard->changeCount();
    QSignalSpy changed(pasteboard.get(), &Pasteboard::changed);

    const QByteArray png = encodedNoise("PNG", 300);
    // Well beyond the 64 KB a Linux pipe holds by default, so one read cannot bring the whole
    // picture.
    QVERIFY(png.size() > 200 * 1024);
    QVERIFY(copy(QStringLiteral("image/png"), png));

    QTRY_VERIFY(changed.count() >= 1);
    QVERIFY(pasteboard->changeCount() > before);
    QCOMPARE(pasteboard->pngData(), png);
    // A PNG is reported as PNG alone; the other getters must not pass it off as their own kind.
    QVERIFY(pasteboard->tiffData().isEmpty());
    QVERIFY(pasteboard->imageFilePaths().isEmpty());
    // A second read of the same copy gives the same bytes.
    QCOMPARE(pasteboard->pngData(), png);
}

void WaylandPasteboardTest::readsTiffOtherImagesAndFileLists() {
    REQUIRE_SWAY();
    auto pasteboard = connectPasteboard({});
    QVERIFY(pasteboard);
    QSignalSpy changed(pasteboard.get(), &Pasteboard::changed);

    const QByteArray tiff = QByteArrayLiteral("II*\0 not decoded here, only handed on");
    QVERIFY(copy(QStringLiteral("image/tiff"), tiff));
    // Here the read itself is repeated until the new copy has come in, in place of waiting for the
    // signal first.
    QTRY_COMPARE(pasteboard->tiffData(), tiff);
    QVERIFY(pasteboard->pngData().isEmpty());

    // Cleared before the next copy, or the count left from the previous one would end the wait too
    // early.
    changed.clear();
    const QByteArray bmp = encodedNoise("BMP", 40);
    QVERIFY(copy(QStringLiteral("image/bmp"), bmp));
    QTRY_VERIFY(changed.count() >= 1);
    QCOMPARE(pasteboard->otherImageData(), bmp);

    changed.clear();
    const QString image = writeFile(QStringLiteral("shot one.png"), encodedNoise("PNG", 8));
    const QString notAnImage = writeFile(QStringLiteral("notes.txt"), "text");
    // A comment line, a file that is no image, an image with a space in its name and a remote
    // address: only the local image may remain, with its name decoded.
    const QByteArray uriList =
        "# copied by a file manager\r\n" + QUrl::fromLocalFile(notAnImage).toEncoded() + "\r\n" +
        QUrl::fromLocalFile(image).toEncoded() + "\r\nhttps://example.org/remote.png\r\n";
    QVERIFY(copy(QStringLiteral("text/uri-list"), uriList));
    QTRY_VERIFY(changed.count() >= 1);
    QCOMPARE(pasteboard->imageFilePaths(), QStringList{image});
    // The list replaced the bitmap, so nothing of the earlier copy may be left to read.
    QVERIFY(pasteboard->otherImageData().isEmpty());
}

void WaylandPasteboardTest::ownsClipboardTextUntilReplaced() {
    REQUIRE_SWAY();
    auto pasteboard = connectPasteboard({});
    QVERIFY(pasteboard);
    QSignalSpy changed(pasteboard.get(), &Pasteboard::changed);

    // The space and the umlaut have to survive the way through UTF-8 unchanged.
    const QString path = QStringLiteral("/home/dev/.ferrywick/Bildschirmfoto 2026-12-15 ü.png");
    QVERIFY(pasteboard->writeText(path));
    // Our own copy moves the counter as any other does.
    QTRY_VERIFY(changed.count() >= 1);
    QCOMPARE(QString::fromUtf8(paste({QStringLiteral("--no-newline")})), path);

    const QByteArray types = paste({QStringLiteral("--list-types")});
    // The MIME types serve Wayland programs, the upper-case names are those X11 programs ask for.
    // Each must be on offer and deliver the same text.
    for (const char* type : {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "STRING", "TEXT"}) {
        QVERIFY2(types.split('\n').contains(type), type);
        QCOMPARE(QString::fromUtf8(paste(
                     {QStringLiteral("--no-newline"), QStringLiteral("--type"), QString::fromLatin1(type)})),
                 path);
    }
    // Owning a text must not look like having an image.
    QVERIFY(pasteboard->pngData().isEmpty());

    changed.clear();
    QVERIFY(copy(QStringLiteral("text/plain"), "from another program"));
    // Losing the clipboard to another program is announced like any other change.
    QTRY_VERIFY(changed.count() >= 1);
    QCOMPARE(paste({QStringLiteral("--no-newline")}), QByteArray("from another program"));

    // Setting it again after losing it works just the same.
    pasteboard->writeText(QStringLiteral("/srv/second.png"));
    QCOMPARE(paste({QStringLiteral("--no-newline")}), QByteArray("/srv/second.png"));
}

void WaylandPasteboardTest::givesUpOnOwnerThatNeverDelivers() {
    REQUIRE_SWAY();
    // The short time limit keeps the test quick, as each read of the stalled offer has to use it
    // up.
    auto pasteboard = connectPasteboard({300ms, 64 * 1024 * 1024});
    QVERIFY(pasteboard);
    QSignalSpy changed(pasteboard.get(), &Pasteboard::changed);

    WaylandStallingOwner owner;
    QVERIFY(owner.takeSelection(m_sway.socketPath(), QStringLiteral("image/png")));
    QTRY_VERIFY(changed.count() >= 1);
    // The owner still holds the pipe open, so only the time limit can end this read.
    QVERIFY(pasteboard->pngData().isEmpty());
    // The second read meets the same silent owner and must also end empty rather than hang.
    QVERIFY(pasteboard->pngData().isEmpty());

    changed.clear();
    const QByteArray png = encodedNoise("PNG", 64);
    QVERIFY(copy(QStringLiteral("image/png"), png));
    QTRY_VERIFY(changed.count() >= 1);
    // A read that was given up must leave nothing behind that spoils the next one.
    QCOMPARE(pasteboard->pngData(), png);
}

// The read of a silent owner's offer waits in the event loop, not in a call: with a time limit of
// a minute, the watcher is free meanwhile, and a copy made by another program is read at once
// and ends the wait unannounced.
void WaylandPasteboardTest::silentOwnerHoldsNothingUp() {
    REQUIRE_SWAY();
    // The minute is longer than the 20 seconds allowed below, so the test cannot pass by the read
    // simply timing out.
    auto pasteboard = connectPasteboard({60s, 64 * 1024 * 1024});
    QVERIFY(pasteboard);
    QSignalSpy changed(pasteboard.get(), &Pasteboard::changed);
    QList<QByteArray> handedOn;
    ClipboardWatcher watcher(*pasteboard, [&](QByteArray png, QString) { handedOn.append(png); });
    watcher.start();

    WaylandStallingOwner owner;
    QVERIFY(owner.takeSelection(m_sway.socketPath(), QStringLiteral("image/png")));
    // The copy has to arrive while the read is under way; made sooner, it could replace the offer
    // before anyone asked for it.
    QTRY_VERIFY(pasteboard->isFetching());
    const QByteArray png = encodedNoise("PNG", 64);
    QVERIFY(copy(QStringLiteral("image/png"), png));
    QTRY_COMPARE_WITH_TIMEOUT(handedOn, QList<QByteArray>{png}, 20000);
    // The one signal belongs to the PNG. The stalled offer was never read to its end and so was
    // never announced.
    QCOMPARE(changed.count(), 1);
}

void WaylandPasteboardTest::refusesOfferLargerThanCap() {
    REQUIRE_SWAY();
    // The cap is 102400 bytes. The 300 x 300 noise exceeds 200 KB, the 32 x 32 one has just 3072
    // bytes of colour.
    auto pasteboard = connectPasteboard({2s, 100 * 1024});
    QVERIFY(pasteboard);
    QSignalSpy changed(pasteboard.get(), &Pasteboard::changed);

    const QByteArray large = encodedNoise("PNG", 300);
    QVERIFY(copy(QStringLiteral("image/png"), large));
    // The change is announced all the same; only the data is withheld.
    QTRY_VERIFY(changed.count() >= 1);
    QVERIFY(pasteboard->pngData().isEmpty());

    changed.clear();
    const QByteArray small = encodedNoise("PNG", 32);
    QVERIFY(small.size() < 100 * 1024);
    QVERIFY(copy(QStringLiteral("image/png"), small));
    QTRY_VERIFY(changed.count() >= 1);
    QCOMPARE(pasteboard->pngData(), small);
}

void WaylandPasteboardTest::carriesOnWhenCompositorGoes() {
    REQUIRE_SWAY();
    auto pasteboard = connectPasteboard({});
    QVERIFY(pasteboard);
    QVERIFY(copy(QStringLiteral("image/png"), encodedNoise("PNG", 16)));
    QTRY_VERIFY(!pasteboard->pngData().isEmpty());

    // Kept to compare after the restart: the pasteboard can find the compositor again only under
    // the path it first connected to.
    const QString socket = m_sway.socketPath();
    m_sway.stop();
    // The lost connection is noticed in the event loop, not at the moment sway stops.
    QTRY_VERIFY(!pasteboard->isConnected());
    // The picture read before is not handed out again once its source is gone.
    QVERIFY(pasteboard->pngData().isEmpty());
    // Nothing took the path, and the writer says so.
    QVERIFY(!pasteboard->writeText(QStringLiteral("/nowhere.png")));

    // The compositor comes back where it was: the next write connects again and lands.
    QVERIFY2(m_sway.restart(), qPrintable(m_sway.errorString()));
    QCOMPARE(m_sway.socketPath(), socket);
    // The write makes the new connection itself, with no event loop run or call to reconnect in
    // between.
    QVERIFY(pasteboard->writeText(QStringLiteral("/srv/back.png")));
    QVERIFY(pasteboard->isConnected());
    QCOMPARE(paste({QStringLiteral("--no-newline")}), QByteArray("/srv/back.png"));
}

// The second row shows that stopping a watcher brings back the state of never having had one.
void WaylandPasteboardTest::ownerIsAskedNothingWhileNobodyWatches_data() {
    QTest::addColumn<bool>("watcherRanBefore");
    QTest::addRow("never watched") << false;
    QTest::addRow("watcher stopped") << true;
}

// With paste mode off a copy is noticed but never read: wl-copy serves one paste and quits, so
// it must still be there to serve ours afterwards.
void WaylandPasteboardTest::ownerIsAskedNothingWhileNobodyWatches() {
    REQUIRE_SWAY();
    QFETCH(bool, watcherRanBefore);
    // Connected directly, because connectPasteboard would mark the pasteboard as watched.
    auto pasteboard = WaylandDataControlPasteboard::connectTo(m_sway.socketPath());
    QVERIFY(pasteboard);
    int handedOn = 0;
    ClipboardWatcher watcher(*pasteboard, [&](QByteArray, QString) { ++handedOn; });
    if (watcherRanBefore) {
        watcher.start();
        watcher.stop();
    }
    const qint64 before = pasteboard->changeCount();
    const QByteArray png = encodedNoise("PNG", 64);
    QVERIFY(copy(QStringLiteral("image/png"), png, {QStringLiteral("--paste-once")}));
    QTRY_VERIFY(pasteboard->changeCount() > before);
    // Delivers what the change may have queued, so that a read started by it would happen before
    // the checks and not after them.
    QCoreApplication::sendPostedEvents();
    QVERIFY(pasteboard->pngData().isEmpty());
    QCOMPARE(handedOn, 0);

    // Getting the whole picture shows that the single paste wl-copy had to give was still unused.
    QCOMPARE(paste({QStringLiteral("--type"), QStringLiteral("image/png")}), png);
}

// What the watcher looked at is let go at once, and that copy is not asked for again.
void WaylandPasteboardTest::watcherLetsGoOfWhatItLookedAt() {
    REQUIRE_SWAY();
    // Also connected directly: here starting the watcher is what makes the pasteboard read.
    auto pasteboard = WaylandDataControlPasteboard::connectTo(m_sway.socketPath());
    QVERIFY(pasteboard);
    QList<QByteArray> handedOn;
    ClipboardWatcher watcher(*pasteboard, [&](QByteArray png, QString) { handedOn.append(png); });
    watcher.start();
    const QByteArray png = encodedNoise("PNG", 300);
    QVERIFY(copy(QStringLiteral("image/png"), png));
    QTRY_COMPARE(handedOn.size(), 1);
    QCOMPARE(handedOn.first(), png);
    // A detached array shares its bytes with no other, so the pasteboard no longer keeps them in
    // memory.
    QVERIFY(handedOn.first().isDetached());
    // Empty although wl-copy still offers the picture: once looked at, a copy is not fetched a
    // second time.
    QVERIFY(pasteboard->pngData().isEmpty());
}

// Without a GUI application no Qt platform plugin is loaded, so the tests can change
// QT_QPA_PLATFORM without affecting their own process.
QTEST_GUILESS_MAIN(WaylandPasteboardTest)

#include "WaylandPasteboardTest.moc"
