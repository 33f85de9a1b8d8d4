// Copy-to-path latency: from another program putting a full-HD PNG on the X clipboard to the
// remote path being readable from the clipboard, beside a bare scp of the same file over the
// same warm shared connection.
#include "AppState.h"
#include "BenchImages.h"
#include "BenchReport.h"
#include "FakeLoginItemService.h"
#include "MemoryPreferencesStore.h"
#include "QtPasteboard.h"
#include "SSHUploader.h"
#include "Samples.h"
#include "SignalCondition.h"
#include "SshServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

constexpr int warmUpCopies = 2;

QCoro::Task<int> run(QString workDir) {
    SshServer server;
    if (!server.start()) {
        BenchReport::note(QStringLiteral("cannot start the test sshd: ") + server.errorString());
        co_return 1;
    }

    QtPasteboard pasteboard;
    MemoryPreferencesStore preferences;
    FakeLoginItemService loginItems;
    AppState::Collaborators collaborators;
    collaborators.preferences = &preferences;
    collaborators.pasteboard = &pasteboard;
    collaborators.loginItems = &loginItems;
    collaborators.uploader = std::make_unique<SSHUploader>(server.sshWrapper(), server.scpWrapper());
    collaborators.sshConfigPath = workDir + QStringLiteral("/no-ssh-config");
    AppState state(std::move(collaborators));
    state.start();

    Settings settings = state.settings();
    settings.host = server.hostAlias();
    // Several copies a second would otherwise share one remote name.
    settings.filenamePattern = QStringLiteral("bench-{HHmmss-SSS}.png");
    state.setSettings(settings);
    state.setOn(true);
    const bool on = co_await SignalCondition(
        &state, &AppState::connectionPhaseChanged, [&] { return state.isOn() && !state.isConnecting(); },
        60s);
    if (!on) {
        BenchReport::note(QStringLiteral("paste mode did not come on: ") + state.statusText());
        co_return 1;
    }

    const int copies = positiveEnvironmentInt("FERRYWICK_BENCH_COPIES", 20);
    Samples toClipboard;
    Samples readBack;
    Samples fromChange;
    Samples bareScp;
    qint64 totalBytes = 0;
    QList<QProcess*> owners;
    QStringList missed;
    QString lastUploadedFile;
    for (int i = 0; i < warmUpCopies + copies; ++i) {
        const QByteArray png = BenchImages::png(BenchImages::screenshot(i));
        const QString file = QStringLiteral("%1/copy-%2.png").arg(workDir).arg(i);
        if (!BenchImages::write(file, png)) {
            BenchReport::note(QStringLiteral("cannot write ") + file);
            co_return 1;
        }
        const std::optional<LastUpload> before = state.lastUpload();
        const qint64 changesBefore = pasteboard.changeCount();

        QElapsedTimer timer;
        timer.start();
        // When the clipboard's owner has taken it: what comes before is xclip starting.
        qint64 changeSeen = -1;
        QObject changeWatch;
        QObject::connect(&pasteboard, &Pasteboard::changed, &changeWatch, [&] {
            if (changeSeen < 0)
                changeSeen = timer.nsecsElapsed();
        });
        auto* xclip = new QProcess(&state);
        xclip->start(QStringLiteral("xclip"),
                     {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                      QStringLiteral("-t"), QStringLiteral("image/png"), QStringLiteral("-i"), file});
        owners << xclip;
        const bool uploaded = co_await SignalCondition(
            &state, &AppState::lastUploadChanged,
            [&] { return state.lastUpload().has_value() && state.lastUpload() != before; }, 30s);
        const double pathWritten = millisecondsSince(timer);
        if (!uploaded) {
            // Counted and reported rather than ending the run: a lost copy is a finding too.
            missed << QStringLiteral(
                          "copy %1 (clipboard changes seen: %2, PNG bytes on the clipboard now: %3, "
                          "status: \"%4\")")
                          .arg(i)
                          .arg(pasteboard.changeCount() - changesBefore)
                          .arg(pasteboard.pngData().size())
                          .arg(state.statusText());
            continue;
        }
        const QString remotePath = state.lastUpload()->remotePath;
        lastUploadedFile = file;

        // Our own process owns the selection now, so the reader must be waited for without
        // blocking this event loop, which answers it.
        QStringList readArguments{QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                  QStringLiteral("-o")};
        const ProcessResult read = co_await SSHUploader::run(QStringLiteral("xclip"), readArguments, 10);
        const double pathRead = millisecondsSince(timer);
        if (read.standardOutput != remotePath) {
            BenchReport::note(QStringLiteral("copy %1: the clipboard holds \"%2\", not \"%3\"")
                                  .arg(i)
                                  .arg(read.standardOutput, remotePath));
            co_return 1;
        }

        QStringList scpArguments = SSHUploader::scpBaseArgs(state.settings());
        scpArguments << file
                     << settings.host + QLatin1Char(':') + QFileInfo(remotePath).path() +
                            QStringLiteral("/reference-%1.png").arg(i);
        timer.restart();
        const ProcessResult scp = co_await SSHUploader::run(server.scpWrapper(), scpArguments, 120);
        const double scpTime = millisecondsSince(timer);
        if (scp.status != 0) {
            BenchReport::note(QStringLiteral("the bare scp failed: ") + SSHUploader::combinedOutput(scp));
            co_return 1;
        }

        if (i < warmUpCopies)
            continue;
        toClipboard.add(pathWritten);
        if (changeSeen >= 0)
            fromChange.add(pathWritten - double(changeSeen) / 1e6);
        readBack.add(pathRead);
        bareScp.add(scpTime);
        totalBytes += png.size();
    }
    for (QProcess* owner : std::as_const(owners)) {
        owner->kill();
        owner->waitForFinished(2000);
    }

    const QString remote = state.lastUpload()->remotePath;
    const SshServer::RemoteResult size = server.runRemote(QStringLiteral("wc -c < '%1'").arg(remote));
    const bool intact = size.standardOutput.trimmed().toLongLong() == QFileInfo(lastUploadedFile).size();

    BenchReport::heading(QStringLiteral("Copy-to-path latency (1920×1080 PNG, xclip → remote path)"));
    BenchReport::row(QStringLiteral("image size (mean)"),
                     QStringLiteral("%1 MB").arg(
                         double(totalBytes) / std::max<qsizetype>(1, toClipboard.count()) / 1e6, 0, 'f', 2));
    BenchReport::row(QStringLiteral("path on the clipboard"), toClipboard.summary(),
                     QStringLiteral("bare scp %1").arg(bareScp.summary()));
    BenchReport::row(
        QStringLiteral("path read back by xclip -o"), readBack.summary(),
        QStringLiteral("ratio to bare scp %1×").arg(readBack.median() / bareScp.median(), 0, 'f', 2));
    BenchReport::row(
        QStringLiteral("clipboard change seen → path on the clipboard"), fromChange.summary(),
        QStringLiteral("ratio to bare scp %1×").arg(fromChange.median() / bareScp.median(), 0, 'f', 2));
    BenchReport::row(QStringLiteral("overhead over bare scp"),
                     QStringLiteral("%1 ms").arg(readBack.median() - bareScp.median(), 0, 'f', 0),
                     QStringLiteral("goal ≤ 100 ms"));
    BenchReport::goal(QStringLiteral("read back ≤ bare scp + 100 ms"),
                      readBack.median() <= bareScp.median() + 100);
    BenchReport::goal(QStringLiteral("read back ≤ 1.25× bare scp"),
                      readBack.median() <= 1.25 * bareScp.median());
    for (const QString& miss : std::as_const(missed))
        BenchReport::note(QStringLiteral("NOT uploaded within 30 s: ") + miss);
    if (!intact)
        BenchReport::note(QStringLiteral("the last uploaded file's size differs from the copied image"));
    BenchReport::note(QStringLiteral("both go through the test fixture's scp wrapper (sh + date)"));
    co_return intact&& missed.isEmpty() ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[]) {
    QTemporaryDir home;
    // Control sockets, the temporary image folder and settings stay inside this run.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/.cache")).toUtf8());
    qputenv("XDG_STATE_HOME", (home.path() + QStringLiteral("/.local/state")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", (home.path() + QStringLiteral("/run")).toUtf8());
    QDir().mkpath(home.path() + QStringLiteral("/run"));
    QFile::setPermissions(home.path() + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    return QCoro::waitFor(run(home.path()));
}
