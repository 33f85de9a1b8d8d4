// Idle cost of the real program waiting with paste mode on (the clipboard and a screenshot
// folder watched): CPU time and resident memory over a minute, with the main window shown
// and after it was closed, for the scene graph backend the program picks and for OpenGL,
// beside a bare Qt Quick window with a tray icon.
#include "BenchImages.h"
#include "BenchReport.h"
#include "LaunchedProgram.h"
#include "ProcessUsage.h"
#include "ProgramHome.h"
#include "Samples.h"
#include "Settings.h"
#include "SshServer.h"
#include "UpdateConfiguration.h"
#include "XWindowWatcher.h"

#include <QColor>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

namespace {

constexpr int settleMs = 5000;

struct Phase {
    double cpuMsPerMinute = 0;
    std::optional<double> scheduledMsPerMinute;
    Samples residentMB;
    // At the end of the phase.
    std::optional<double> proportionalMB;
    std::optional<double> privateMB;
};

// Samples the process once a second; nothing of this process runs inside the measured one.
std::optional<Phase> measurePhase(qint64 pid, int seconds) {
    const auto first = ProcessUsage::read(pid);
    if (!first)
        return std::nullopt;
    Phase phase;
    std::optional<ProcessUsage::Snapshot> last = first;
    for (int second = 0; second < seconds; ++second) {
        QThread::sleep(1);
        last = ProcessUsage::read(pid);
        if (!last)
            return std::nullopt;
        phase.residentMB.add(last->residentMB);
    }
    const double perMinute = 60.0 / seconds;
    phase.cpuMsPerMinute = (last->cpuMs - first->cpuMs) * perMinute;
    if (const auto scheduled = ProcessUsage::scheduledMsBetween(*first, *last))
        phase.scheduledMsPerMinute = *scheduled * perMinute;
    phase.proportionalMB = last->proportionalMB;
    phase.privateMB = last->privateMB;
    return phase;
}

bool waitForFile(const QString& folder, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (!QDir(folder).entryList(QDir::System | QDir::Files).isEmpty())
            return true;
        QThread::msleep(100);
    }
    return false;
}

// Waits up to a minute for a remote path on the clipboard.
bool remotePathArrives() {
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        QThread::msleep(200);
        QProcess reader;
        reader.start(QStringLiteral("xclip"),
                     {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o")});
        reader.waitForFinished(5000);
        if (reader.readAllStandardOutput().contains("/.ferrywick/"))
            return true;
    }
    return false;
}

// Copies an image from another program and waits for a remote path to replace it: proof
// that paste mode was on the whole time.
bool pasteModeAnswers(const QString& workDir) {
    const QString image = workDir + QStringLiteral("/proof.png");
    QImage proof(64, 64, QImage::Format_RGB32);
    proof.fill(QColor::fromRgb(QRandomGenerator::global()->generate()));
    BenchImages::write(image, BenchImages::png(proof));
    QProcess owner;
    owner.start(QStringLiteral("xclip"),
                {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                 QStringLiteral("-t"), QStringLiteral("image/png"), QStringLiteral("-i"), image});
    const bool answered = remotePathArrives();
    owner.kill();
    owner.waitForFinished(2000);
    return answered;
}

// Makes the watched screenshot folder, saves an image into it and waits for its remote path
// on the clipboard: proof that the folder was waited for the whole time.
bool screenshotFolderAnswers(const QString& folder) {
    QProcess owner;
    owner.start(QStringLiteral("xclip"),
                {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
    owner.write("no path yet");
    owner.closeWriteChannel();
    QThread::msleep(500);
    QImage proof(64, 64, QImage::Format_RGB32);
    proof.fill(QColor::fromRgb(QRandomGenerator::global()->generate()));
    if (!QDir().mkpath(folder))
        return false;
    BenchImages::write(folder + QStringLiteral("/proof.png"), BenchImages::png(proof));
    const bool answered = remotePathArrives();
    owner.kill();
    owner.waitForFinished(2000);
    return answered;
}

struct Variant {
    QString label;
    QString program;
    QString title;
    QString variable;
    QString value;
};

// Where the program runs: the dedicated account with paste mode on for the test server when
// this process is root, else a private HOME with paste mode off. Either way with a full history.
class Setup {
public:
    bool pasteModeOn = false;
    SshServer server;
    ProgramHome programHome{server};
    QTemporaryDir privateHome;

    bool prepare() {
        pasteModeOn = ::geteuid() == 0;
        if (!pasteModeOn)
            return true;
        if (!programHome.prepare()) {
            BenchReport::note(programHome.errorString());
            return false;
        }
        if (!server.start()) {
            BenchReport::note(QStringLiteral("cannot start the test sshd: ") + server.errorString());
            return false;
        }
        return true;
    }

    QString home() const { return pasteModeOn ? programHome.path() : privateHome.path(); }
    std::optional<LaunchedProgram::Account> runAs() const {
        return pasteModeOn ? std::optional(programHome.account()) : std::nullopt;
    }
    QString errorString() const { return programHome.errorString(); }

    // A fresh home for each launch, with the stored settings the program starts from.
    bool freshHome() {
        Settings settings = Settings::defaults();
        // The screenshot folder is watched too, and is not there: the watch waits for it in the
        // home folder, where the program itself makes its folders.
        settings.screenshotFolder = home() + QStringLiteral("/Pictures/Screenshots");
        settings.monitorScreenshots = true;
        if (pasteModeOn)
            return programHome.reset(settings, true);
        QDir(home()).removeRecursively();
        for (const char* folder : {".config", ".cache", "run"})
            QDir().mkpath(home() + QLatin1Char('/') + QLatin1String(folder));
        QFile::setPermissions(home() + QStringLiteral("/run"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        ProgramHome::writeSettingsFile(home(), settings, false);
        return true;
    }
};

struct Reopening {
    Samples toMapped;
    Samples fromRequest;
    Samples residentMB;
};

// What a click on the tray icon does inside the program, without a process start: the
// request a second launch sends, written straight to the running program's socket.
bool requestWindow(const LaunchedProgram& running) {
    QLocalSocket socket;
    socket.connectToServer(running.runtimeDir() + QStringLiteral("/ferrywick.socket"));
    if (!socket.waitForConnected(5000))
        return false;
    socket.write("activate\n");
    const bool written = socket.waitForBytesWritten(5000);
    socket.disconnectFromServer();
    return written;
}

// Ten times each: the window is asked for, by a second launch (the way a user opens it again
// from a launcher) or by the request alone (the tray icon's way), then closed again and left
// to settle.
std::optional<Reopening> reopenAndClose(Setup& setup, LaunchedProgram& running, XWindowWatcher& watcher) {
    Reopening result;
    for (int round = 0; round < 20; ++round) {
        const bool byLaunch = round % 2 == 0;
        LaunchedProgram second(running.program(), setup.home(), setup.runAs());
        QElapsedTimer timer;
        timer.start();
        if (byLaunch ? !second.start() : !requestWindow(running))
            return std::nullopt;
        const quint32 window = watcher.waitForMapped(QStringLiteral("Ferrywick"), 30000);
        if (!window)
            return std::nullopt;
        (byLaunch ? result.toMapped : result.fromRequest).add(double(timer.nsecsElapsed()) / 1e6);
        watcher.requestClose(window);
        if (!watcher.waitForUnmapped(window, 10000))
            return std::nullopt;
        QThread::msleep(1000);
        const auto usage = ProcessUsage::read(running.pid());
        if (!usage)
            return std::nullopt;
        result.residentMB.add(usage->residentMB);
    }
    return result;
}

// The first background update check runs a few minutes after the start, most days while the
// window is closed, and loads the feed's download (Qt Network, TLS). The resident size is read
// once the check has had its whole time limit, with the window still closed; empty when none
// began within the first check's delay and two minutes more, or the program ended.
std::optional<double> residentAfterUpdateCheck(qint64 pid) {
    using namespace std::chrono_literals;
    const UpdateConfiguration schedule = UpdateConfiguration::standard();
    const QString maps = QStringLiteral("/proc/%1/maps").arg(pid);
    const QDeadlineTimer deadline(schedule.firstCheckDelay + 2min);
    while (!deadline.hasExpired()) {
        QFile file(maps);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        if (file.readAll().contains("/ferrywick-feed.so")) {
            // A failed check (there is no network here) ends well before its time limit.
            QThread::msleep(static_cast<unsigned long>(schedule.timeLimit.count()) + settleMs);
            const auto usage = ProcessUsage::read(pid);
            return usage ? std::optional(usage->residentMB) : std::nullopt;
        }
        QThread::msleep(500);
    }
    return std::nullopt;
}

struct Measured {
    Phase shown;
    Phase closed;
};

// Measures one variant and prints its figures, ours beside the bare window's (measured first).
std::optional<Measured> measureVariant(Setup& setup, const Variant& variant, int seconds,
                                       QTemporaryDir& workDir, const std::optional<Measured>& floor) {
    const bool ours = variant.title == QLatin1String("Ferrywick");
    if (!setup.freshHome()) {
        BenchReport::note(setup.errorString());
        return std::nullopt;
    }
    XWindowWatcher watcher;
    LaunchedProgram launched(variant.program, setup.home(), setup.runAs());
    if (!variant.variable.isEmpty())
        launched.setVariable(variant.variable, variant.value);
    if (!watcher.isConnected() || !launched.start()) {
        BenchReport::note(QStringLiteral("cannot start %1").arg(variant.program));
        return std::nullopt;
    }
    const quint32 window = watcher.waitForMapped(variant.title, 30000);
    if (!window) {
        BenchReport::note(QStringLiteral("%1: no window appeared").arg(variant.label));
        return std::nullopt;
    }
    if (ours && setup.pasteModeOn &&
        !waitForFile(launched.cacheHome() + QStringLiteral("/Ferrywick/cm"), 30000)) {
        BenchReport::note(QStringLiteral("%1: no connection to the test server").arg(variant.label));
        return std::nullopt;
    }
    QThread::msleep(settleMs);
    const auto shown = measurePhase(launched.pid(), seconds);

    watcher.requestClose(window);
    const bool hidden = watcher.waitForUnmapped(window, 10000);
    QThread::msleep(settleMs);
    const auto closed = hidden ? measurePhase(launched.pid(), seconds) : std::nullopt;
    const auto reopened = ours && hidden ? reopenAndClose(setup, launched, watcher) : std::nullopt;
    const bool judged = ours && variant.variable.isEmpty();
    std::optional<double> afterUpdateCheck;
    if (judged && reopened)
        afterUpdateCheck = residentAfterUpdateCheck(launched.pid());
    const bool folderProven = !ours || !setup.pasteModeOn ||
                              screenshotFolderAnswers(setup.home() + QStringLiteral("/Pictures/Screenshots"));
    const bool proven = !ours || !setup.pasteModeOn || pasteModeAnswers(workDir.path());
    launched.stop();
    if (!shown || !closed) {
        BenchReport::note(
            QStringLiteral("%1: the program ended or its window did not close").arg(variant.label));
        return std::nullopt;
    }

    auto cpu = [](const Phase& phase) {
        QString text = QStringLiteral("%1 ms/min").arg(phase.cpuMsPerMinute, 0, 'f', 1);
        if (phase.scheduledMsPerMinute)
            text += QStringLiteral(" (sched %1)").arg(*phase.scheduledMsPerMinute, 0, 'f', 1);
        return text;
    };
    auto memory = [](const Phase& phase) {
        return QStringLiteral("%1 MB (max %2)")
            .arg(phase.residentMB.median(), 0, 'f', 1)
            .arg(phase.residentMB.maximum(), 0, 'f', 1);
    };
    auto beside = [&](const QString& figure, const QString& goal) {
        if (!ours)
            return QString();
        return floor ? QStringLiteral("bare window + tray %1; goal %2").arg(figure, goal) : goal;
    };
    BenchReport::row(variant.label + QStringLiteral(", shown: CPU"), cpu(*shown),
                     beside(floor ? cpu(floor->shown) : QString(), QStringLiteral("< 10 ms/min")));
    BenchReport::row(variant.label + QStringLiteral(", shown: RSS"), memory(*shown),
                     beside(floor ? memory(floor->shown) : QString(), QStringLiteral("≤ 55 MB")));
    BenchReport::row(variant.label + QStringLiteral(", closed: CPU"), cpu(*closed),
                     beside(floor ? cpu(floor->closed) : QString(), QStringLiteral("< 10 ms/min")));
    BenchReport::row(variant.label + QStringLiteral(", closed: RSS"), memory(*closed),
                     beside(floor ? memory(floor->closed) : QString(), QStringLiteral("< 20 MB")));
    if (closed->proportionalMB && closed->privateMB)
        BenchReport::row(variant.label + QStringLiteral(", closed: PSS / private"),
                         QStringLiteral("%1 / %2 MB")
                             .arg(*closed->proportionalMB, 0, 'f', 1)
                             .arg(*closed->privateMB, 0, 'f', 1));
    if (reopened) {
        BenchReport::row(variant.label + QStringLiteral(", reopened by a second launch"),
                         reopened->toMapped.summary(),
                         QStringLiteral("includes starting the second instance"));
        BenchReport::row(variant.label + QStringLiteral(", reopened by the request alone"),
                         reopened->fromRequest.summary(), QStringLiteral("goal < 150 ms to mapped"));
        BenchReport::row(variant.label + QStringLiteral(", RSS after each close"),
                         QStringLiteral("%1 MB (max %2)")
                             .arg(reopened->residentMB.median(), 0, 'f', 1)
                             .arg(reopened->residentMB.maximum(), 0, 'f', 1),
                         QStringLiteral("goal < 20 MB each time"));
    }
    if (judged) {
        QString afterCheck = QStringLiteral("no check seen");
        if (afterUpdateCheck.has_value())
            afterCheck = QStringLiteral("%1 MB").arg(*afterUpdateCheck, 0, 'f', 1);
        BenchReport::row(variant.label + QStringLiteral(", closed, after the first update check"), afterCheck,
                         QStringLiteral("%1 min after the start, window closed; goal < 20 MB")
                             .arg(std::chrono::duration_cast<std::chrono::minutes>(
                                      UpdateConfiguration::standard().firstCheckDelay)
                                      .count()));
        // utime + stime move in whole clock ticks (10 ms): one tick in a minute would read as
        // the limit itself. The scheduler's own count is exact where the kernel keeps it.
        auto perMinute = [](const Phase& phase) {
            return phase.scheduledMsPerMinute.value_or(phase.cpuMsPerMinute);
        };
        BenchReport::goal(QStringLiteral("CPU < 10 ms per minute, shown and closed (scheduler's count)"),
                          perMinute(*shown) < 10 && perMinute(*closed) < 10);
        BenchReport::goal(QStringLiteral("RSS ≤ 55 MB with the window shown"),
                          shown->residentMB.median() <= 55);
        BenchReport::goal(
            QStringLiteral("RSS < 20 MB closed, after each of the closes and after the update check"),
            closed->residentMB.median() < 20 && reopened && reopened->residentMB.maximum() < 20 &&
                afterUpdateCheck.value_or(20) < 20);
        BenchReport::goal(QStringLiteral("reopened by the request alone < 150 ms"),
                          reopened && reopened->fromRequest.median() < 150);
    }
    if (!proven) {
        BenchReport::note(variant.label + QStringLiteral(": a copied image was NOT uploaded afterwards"));
        return std::nullopt;
    }
    if (!folderProven) {
        BenchReport::note(variant.label +
                          QStringLiteral(": an image saved into the screenshot folder was NOT uploaded"));
        return std::nullopt;
    }
    return Measured{*shown, *closed};
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const QString program = arguments.value(1, QStringLiteral(FERRYWICK_PROGRAM));
    const QString floor = arguments.value(2, QStringLiteral(FERRYWICK_FLOOR_PROGRAM));
    const int seconds = positiveEnvironmentInt("FERRYWICK_BENCH_IDLE_SECONDS", 60);

    Setup setup;
    if (!setup.prepare())
        return 1;
    QTemporaryDir workDir;

    // Closing the window hides it only while a tray can bring it back; without one it ends the
    // program, and there would be no closed phase to measure.
    QProcess tray;
    tray.setStandardOutputFile(QProcess::nullDevice());
    tray.setStandardErrorFile(QProcess::nullDevice());
    tray.start(QStringLiteral("trayer"),
               {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                QStringLiteral("left"), QStringLiteral("--SetDockType"), QStringLiteral("false")});
    if (!tray.waitForStarted()) {
        BenchReport::note(QStringLiteral("trayer does not start: the closed phases need a tray"));
        return 1;
    }
    const QDeadlineTimer trayDeadline(10000);
    while (!trayDeadline.hasExpired()) {
        QProcess search;
        search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                 QStringLiteral("--class"), QStringLiteral("trayer")});
        if (search.waitForFinished() && !search.readAllStandardOutput().trimmed().isEmpty())
            break;
        QThread::msleep(100);
    }

    BenchReport::heading(QStringLiteral("Idle cost over %1 s, paste mode %2")
                             .arg(seconds)
                             .arg(setup.pasteModeOn ? QStringLiteral("on for the loopback test server")
                                                    : QStringLiteral("OFF")));
    if (!setup.pasteModeOn)
        BenchReport::note(QStringLiteral("not root: the program's ssh reads ~/.ssh/config from the password "
                                         "database's home, so it cannot be pointed at the test server; "
                                         "measured with paste mode off"));
    // The bare window first, so that ours can be printed beside it.
    const Variant bare{
        QStringLiteral("bare Qt Quick + tray"), floor, QStringLiteral("Ferrywick floor"), {}, {}};
    const std::optional<Measured> floorFigures = measureVariant(setup, bare, seconds, workDir, std::nullopt);
    const QList<Variant> variants{
        {QStringLiteral("ferrywick (software)"), program, QStringLiteral("Ferrywick"), {}, {}},
        {QStringLiteral("ferrywick (OpenGL)"), program, QStringLiteral("Ferrywick"),
         QStringLiteral("QSG_RHI_BACKEND"), QStringLiteral("opengl")},
    };
    bool ok = floorFigures.has_value();
    for (const Variant& variant : variants)
        ok = measureVariant(setup, variant, seconds, workDir, floorFigures).has_value() && ok;
    // The account stays, as the test account does; what the runs left in its home goes.
    if (setup.pasteModeOn)
        setup.programHome.clear();
    tray.terminate();
    tray.waitForFinished();
    return ok ? 0 : 1;
}
