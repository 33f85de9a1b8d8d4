// Start-up: from launching the real program to its main window being mapped on the X
// server, warm, beside a bare Qt Quick window with a tray icon started the same way.
#include "BenchReport.h"
#include "LaunchedProgram.h"
#include "Samples.h"
#include "XWindowWatcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

namespace {

constexpr int warmUpRuns = 2;
constexpr int mapTimeoutMs = 30000;

// Launches `program` again and again; each sample ends when its window is mapped.
std::optional<Samples> measure(const QString& program, const QString& title) {
    QTemporaryDir home;
    for (const char* folder : {".config", ".cache", "run"})
        QDir(home.path()).mkpath(QLatin1String(folder));
    QFile::setPermissions(home.filePath(QStringLiteral("run")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    Samples samples;
    const int runs = warmUpRuns + positiveEnvironmentInt("FERRYWICK_BENCH_STARTUP_RUNS", 15);
    for (int run = 0; run < runs; ++run) {
        XWindowWatcher watcher;
        if (!watcher.isConnected()) {
            BenchReport::note(QStringLiteral("cannot connect to the X server (DISPLAY)"));
            return std::nullopt;
        }
        LaunchedProgram launched(program, home.path());
        QElapsedTimer timer;
        timer.start();
        if (!launched.start()) {
            BenchReport::note(QStringLiteral("cannot start %1: %2").arg(program, launched.errorString()));
            return std::nullopt;
        }
        const quint32 window = watcher.waitForMapped(title, mapTimeoutMs);
        const double elapsed = double(timer.nsecsElapsed()) / 1e6;
        launched.stop();
        // A killed instance leaves its socket behind; the next launch should take the usual
        // path, not the recovery from a crash.
        QFile::remove(launched.runtimeDir() + QStringLiteral("/ferrywick.socket"));
        if (!window) {
            BenchReport::note(
                QStringLiteral("no window \"%1\" appeared; see %2/program.log").arg(title, home.path()));
            home.setAutoRemove(false);
            return std::nullopt;
        }
        if (run >= warmUpRuns)
            samples.add(elapsed);
    }
    return samples;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const QString program = arguments.value(1, QStringLiteral(FERRYWICK_PROGRAM));
    const QString floor = arguments.value(2, QStringLiteral(FERRYWICK_FLOOR_PROGRAM));

    const auto ours = measure(program, QStringLiteral("Ferrywick"));
    const auto bare = measure(floor, QStringLiteral("Ferrywick floor"));
    if (!ours || !bare)
        return 1;

    BenchReport::heading(QStringLiteral("Start-up to the main window mapped (warm)"));
    BenchReport::row(QStringLiteral("ferrywick"), ours->summary(),
                     QStringLiteral("bare Qt Quick window + tray %1").arg(bare->summary()));
    BenchReport::row(QStringLiteral("our own share"),
                     QStringLiteral("%1 ms").arg(ours->median() - bare->median(), 0, 'f', 0),
                     QStringLiteral("goal < 200 ms in all"));
    BenchReport::goal(QStringLiteral("under 200 ms"), ours->median() < 200);
    return 0;
}
