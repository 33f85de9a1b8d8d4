// Start-up: from launching the real program, with a settings file and a full history as a user
// has them, to its main window being mapped on the X server, warm; beside a bare Qt Quick window
// with a tray icon started the same way. The two take turns, so that a change in the machine's
// load meanwhile falls on both.
#include "BenchReport.h"
#include "LaunchedProgram.h"
#include "ProgramHome.h"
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

class Contender {
public:
    Contender(QString program, QString title)
        : m_program(std::move(program))
        , m_title(std::move(title)) {
        for (const char* folder : {".config", ".cache", "run"})
            QDir(m_home.path()).mkpath(QLatin1String(folder));
        QFile::setPermissions(m_home.filePath(QStringLiteral("run")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Paste mode stays off: its connection test would only compete with the window.
        ProgramHome::writeSettingsFile(m_home.path(), Settings::defaults(), false);
    }

    // One launch, until the window is mapped; false when none appeared.
    bool launch(bool counted) {
        XWindowWatcher watcher;
        if (!watcher.isConnected()) {
            BenchReport::note(QStringLiteral("cannot connect to the X server (DISPLAY)"));
            return false;
        }
        LaunchedProgram launched(m_program, m_home.path());
        QElapsedTimer timer;
        timer.start();
        if (!launched.start()) {
            BenchReport::note(QStringLiteral("cannot start %1: %2").arg(m_program, launched.errorString()));
            return false;
        }
        const quint32 window = watcher.waitForMapped(m_title, mapTimeoutMs);
        const double elapsed = millisecondsSince(timer);
        launched.stop();
        // A killed instance leaves its socket behind; the next launch should take the usual
        // path, not the recovery from a crash.
        QFile::remove(launched.runtimeDir() + QStringLiteral("/ferrywick.socket"));
        if (!window) {
            BenchReport::note(
                QStringLiteral("no window \"%1\" appeared; see %2/program.log").arg(m_title, m_home.path()));
            m_home.setAutoRemove(false);
            return false;
        }
        if (counted)
            m_samples.add(elapsed);
        return true;
    }

    const Samples& samples() const { return m_samples; }

private:
    QString m_program;
    QString m_title;
    QTemporaryDir m_home;
    Samples m_samples;
};

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    Contender ours(arguments.value(1, QStringLiteral(FERRYWICK_PROGRAM)), QStringLiteral("Ferrywick"));
    Contender bare(arguments.value(2, QStringLiteral(FERRYWICK_FLOOR_PROGRAM)),
                   QStringLiteral("Ferrywick floor"));
    // Single launches vary by a fifth or more; with forty of each, the ratio of the medians
    // moves less from one run to the next.
    const int runs = warmUpRuns + positiveEnvironmentInt("FERRYWICK_BENCH_STARTUP_RUNS", 40);
    for (int run = 0; run < runs; ++run) {
        if (!ours.launch(run >= warmUpRuns) || !bare.launch(run >= warmUpRuns))
            return 1;
    }

    const double ratio = ours.samples().median() / bare.samples().median();
    BenchReport::heading(QStringLiteral("Start-up to the main window mapped (warm, full history)"));
    BenchReport::row(QStringLiteral("ferrywick"), ours.samples().summary(),
                     QStringLiteral("bare Qt Quick window + tray %1").arg(bare.samples().summary()));
    BenchReport::row(QStringLiteral("ratio to the bare window"), QStringLiteral("%1×").arg(ratio, 0, 'f', 2),
                     QStringLiteral("goal ≤ 1.25×"));
    BenchReport::goal(QStringLiteral("≤ 1.25× the bare window"), ratio <= 1.25);
    return 0;
}
