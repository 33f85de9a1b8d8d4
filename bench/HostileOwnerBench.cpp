// What another program on the clipboard can cost the window's thread: the X11 and Wayland
// readers and the clipboard watcher on the main thread, as the program runs them, against owners
// that answer with 100,000 formats, never answer at all, or serve a 50 MB TIFF. The figure is the
// longest stretch the main thread's event loop could not run a 1 ms timer, beside the goal of
// 50 ms.
#include "BenchReport.h"
#include "ClipboardWatcher.h"
#include "HeadlessSway.h"
#include "WaylandDataControlPasteboard.h"
#include "WaylandStallingOwner.h"
#include "XcbHostileOwner.h"
#include "XcbPasteboard.h"
#include "XcbStallingOwner.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <functional>

using namespace std::chrono_literals;

namespace {

constexpr qint64 goalMs = 50;

// Runs the event loop until done() or the limit, and returns the longest gap between two
// ticks of a 1 ms timer: how long the thread was held by one piece of work.
qint64 longestStall(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    ticker.start(1);
    while (!done() && clock.elapsed() < limit.count())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    return std::max(longest, clock.elapsed() - last);
}

void report(const QString& label, qint64 stall) {
    BenchReport::row(label, QStringLiteral("%1 ms").arg(stall), QStringLiteral("goal < %1 ms").arg(goalMs));
    BenchReport::goal(label + QStringLiteral(" under %1 ms").arg(goalMs), stall < goalMs);
}

QByteArray noiseTiff(int side) {
    QImage image(side, side, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < side; ++x)
            line[x] = random.generate();
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "tiff").write(image);
    return bytes;
}

// Serves file to the clipboard with program (xclip or wl-copy and their arguments) and returns
// the longest stall until the watcher handed an image on.
qint64 stallWhileServing(const QString& program, QStringList arguments, const QString& file,
                         const std::function<bool()>& handedOn) {
    QProcess copier;
    copier.setStandardInputFile(file);
    copier.start(program, arguments);
    copier.waitForStarted();
    const qint64 stall = longestStall(handedOn, 120s);
    copier.kill();
    copier.waitForFinished();
    return stall;
}

void measureWayland(const QString& tiffFile) {
    HeadlessSway sway;
    if (!sway.start()) {
        BenchReport::note(QStringLiteral("Wayland: headless sway could not run: ") + sway.errorString());
        BenchReport::goal(QStringLiteral("Wayland measured"), false);
        return;
    }
    auto pasteboard = WaylandDataControlPasteboard::connectTo(sway.socketPath());
    if (!pasteboard) {
        BenchReport::goal(QStringLiteral("Wayland measured"), false);
        return;
    }
    int handedOn = 0;
    ClipboardWatcher watcher(*pasteboard, [&](QByteArray, QString) { ++handedOn; });
    watcher.start();
    {
        WaylandStallingOwner owner;
        const qint64 before = pasteboard->changeCount();
        owner.takeSelection(sway.socketPath(), QStringLiteral("image/png"));
        report(QStringLiteral("Wayland: an offer that never writes"),
               longestStall([&] { return pasteboard->changeCount() > before; }, 30s));
    }
    const int before = handedOn;
    const QStringList arguments{QStringLiteral("--foreground"), QStringLiteral("--type"),
                                QStringLiteral("image/tiff")};
    qputenv("WAYLAND_DISPLAY", QFile::encodeName(sway.socketPath()));
    report(
        QStringLiteral("Wayland: a 50 MB TIFF"),
        stallWhileServing(QStringLiteral("wl-copy"), arguments, tiffFile, [&] { return handedOn > before; }));
    qunsetenv("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    BenchReport::heading(QStringLiteral("A hostile clipboard owner, cost to the window's thread"));
    auto pasteboard = XcbPasteboard::connectTo(QString());
    if (!pasteboard) {
        BenchReport::note(QStringLiteral("no X display"));
        return 1;
    }
    int handedOn = 0;
    ClipboardWatcher watcher(*pasteboard, [&](QByteArray, QString) { ++handedOn; });
    watcher.start();

    {
        XcbHostileOwner owner;
        owner.connectToDisplay();
        XcbHostileOwner::Answer answer;
        for (int i = 0; i < 100000; ++i)
            answer.atoms.append(xcb_atom_t(0x3fff0000 + i));
        const qint64 before = pasteboard->changeCount();
        owner.takeClipboard(answer);
        report(QStringLiteral("100,000 formats"),
               longestStall([&] { return pasteboard->changeCount() > before; }, 30s));
    }
    // The hostile owner's leaving is a change of its own; it must not end the next measurement.
    const qint64 afterHostile = pasteboard->changeCount();
    longestStall([&] { return pasteboard->changeCount() > afterHostile; }, 10s);
    {
        XcbStallingOwner owner;
        const qint64 before = pasteboard->changeCount();
        owner.takeClipboard();
        // The reader gives up after its time limit; the loop runs on meanwhile.
        report(QStringLiteral("an owner that never answers"),
               longestStall([&] { return pasteboard->changeCount() > before; }, 30s));
    }
    {
        QTemporaryDir dir;
        const QByteArray tiff = noiseTiff(4100); // about 50 MB
        QFile file(dir.filePath(QStringLiteral("big.tiff")));
        file.open(QIODevice::WriteOnly);
        file.write(tiff);
        file.close();
        BenchReport::note(QStringLiteral("TIFF of %1 MB").arg(tiff.size() / 1000000));
        const qint64 afterStalled = pasteboard->changeCount();
        longestStall([&] { return pasteboard->changeCount() > afterStalled; }, 10s);
        const int before = handedOn;
        const QStringList arguments{QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                    QStringLiteral("clipboard"), QStringLiteral("-t"),
                                    QStringLiteral("image/tiff")};
        report(QStringLiteral("a 50 MB TIFF"),
               stallWhileServing(QStringLiteral("xclip"), arguments, file.fileName(),
                                 [&] { return handedOn > before; }));
        measureWayland(file.fileName());
    }
    return 0;
}
