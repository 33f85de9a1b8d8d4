// Dropping 50 files of 100 KB on the window: the whole workflow, beside one scp carrying all
// 50 and 50 sequential scp calls, over the same warm shared connection.
#include "AppState.h"
#include "BenchImages.h"
#include "BenchReport.h"
#include "FakeLoginItemService.h"
#include "FakePasteboard.h"
#include "MemoryPreferencesStore.h"
#include "PrivateHome.h"
#include "SSHUploader.h"
#include "Samples.h"
#include "SignalCondition.h"
#include "SshServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

constexpr int fileCount = 50;
constexpr int fileSize = 100 * 1024;

QCoro::Task<int> run(QString workDir) {
    SshServer server;
    if (!server.start()) {
        BenchReport::note(QStringLiteral("cannot start the test sshd: ") + server.errorString());
        co_return 1;
    }

    QStringList files;
    QRandomGenerator random(12);
    for (int i = 0; i < fileCount; ++i) {
        QByteArray bytes(fileSize, Qt::Uninitialized);
        random.fillRange(reinterpret_cast<quint32*>(bytes.data()), fileSize / 4);
        files << QStringLiteral("%1/drop-%2.bin").arg(workDir).arg(i, 2, 10, QLatin1Char('0'));
        if (!BenchImages::write(files.last(), bytes)) {
            BenchReport::note(QStringLiteral("cannot write ") + files.last());
            co_return 1;
        }
    }

    FakePasteboard pasteboard;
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
    state.setSettings(settings);

    // One upload first: the shared connection, the remote home and the folder are then known.
    // Not one of the fifty: a drop whose first file is the last one uploaded leaves that file
    // out of its count and its copied paths.
    const QString warmUpFile = workDir + QStringLiteral("/warm-up.bin");
    if (!BenchImages::write(warmUpFile, QByteArray(fileSize, 'w'))) {
        BenchReport::note(QStringLiteral("cannot write ") + warmUpFile);
        co_return 1;
    }
    const QString single = QStringLiteral("Uploaded and copied remote path.");
    const QStringList warmUp{warmUpFile};
    state.uploadDroppedFiles(warmUp);
    if (!co_await SignalCondition(
            &state, &AppState::statusTextChanged, [&] { return state.statusText() == single; }, 60s)) {
        BenchReport::note(QStringLiteral("the first upload failed: ") + state.statusText());
        co_return 1;
    }
    const QString remoteDir = QFileInfo(state.lastUpload()->remotePath).path();
    const QString target = settings.host + QLatin1Char(':');

    const QString summary = QStringLiteral("Uploaded %1 files and copied their paths.").arg(fileCount);
    Samples dropped;
    Samples sequential;
    Samples together;
    Samples batched;
    SSHUploader batchUploader(server.sshWrapper(), server.scpWrapper());
    const int rounds = positiveEnvironmentInt("FERRYWICK_BENCH_DROP_ROUNDS", 5);
    for (int round = 0; round < rounds; ++round) {
        state.setStatus(QStringLiteral("Waiting for the next round."), StatusKind::ready);
        QElapsedTimer timer;
        timer.start();
        state.uploadDroppedFiles(files);
        // Any summary ends the wait, so a wrong count shows at once.
        const bool finished = co_await SignalCondition(
            &state, &AppState::statusTextChanged,
            [&] {
                return state.statusText().startsWith(QLatin1String("Uploaded ")) &&
                       state.statusText().contains(QLatin1String(" files"));
            },
            300s);
        if (!finished || state.statusText() != summary) {
            BenchReport::note(QStringLiteral("the drop did not finish: ") + state.statusText());
            co_return 1;
        }
        dropped.add(millisecondsSince(timer));

        timer.restart();
        for (int i = 0; i < fileCount; ++i) {
            QStringList arguments = SSHUploader::scpBaseArgs(settings);
            arguments << files.at(i) << target + remoteDir + QStringLiteral("/sequential-%1.bin").arg(i);
            const ProcessResult result = co_await SSHUploader::run(server.scpWrapper(), arguments, 120);
            if (result.status != 0) {
                BenchReport::note(QStringLiteral("scp failed: ") + SSHUploader::combinedOutput(result));
                co_return 1;
            }
        }
        sequential.add(millisecondsSince(timer));

        QStringList arguments = SSHUploader::scpBaseArgs(settings);
        arguments << files << target + remoteDir + QStringLiteral("/together/");
        server.runRemote(QStringLiteral("mkdir -p '%1/together'").arg(remoteDir));
        timer.restart();
        const ProcessResult result = co_await SSHUploader::run(server.scpWrapper(), arguments, 300);
        together.add(millisecondsSince(timer));
        if (result.status != 0) {
            BenchReport::note(QStringLiteral("scp of all files failed: ") +
                              SSHUploader::combinedOutput(result));
            co_return 1;
        }

        // The transport's own batch, without the state's bookkeeping around it.
        QList<BatchFile> batch;
        for (int i = 0; i < fileCount; ++i)
            batch << BatchFile{files.at(i), QStringLiteral("batch-%1-%2.bin").arg(round).arg(i)};
        timer.restart();
        const QList<BatchFileOutcome> outcomes = co_await batchUploader.uploadBatch(batch, settings);
        batched.add(millisecondsSince(timer));
        for (const BatchFileOutcome& outcome : outcomes) {
            if (!outcome.uploaded()) {
                BenchReport::note(QStringLiteral("batch upload failed: ") + outcome.error);
                co_return 1;
            }
        }
    }

    BenchReport::heading(QStringLiteral("Dropping %1 files of 100 KB").arg(fileCount));
    BenchReport::row(QStringLiteral("drop, to the summary status"), dropped.summary(),
                     QStringLiteral("one scp of all %1 files %2").arg(fileCount).arg(together.summary()));
    BenchReport::row(QStringLiteral("ratio to one scp of all files"),
                     QStringLiteral("%1×").arg(dropped.median() / together.median(), 0, 'f', 2),
                     QStringLiteral("%1 sequential scp %2").arg(fileCount).arg(sequential.summary()));
    BenchReport::row(QStringLiteral("SSHUploader::uploadBatch of the %1 files").arg(fileCount),
                     batched.summary(),
                     QStringLiteral("%1× one scp of all %2")
                         .arg(batched.median() / together.median(), 0, 'f', 2)
                         .arg(fileCount));
    BenchReport::goal(QStringLiteral("within 2× one scp of all files"),
                      dropped.median() <= 2 * together.median());
    BenchReport::note(QStringLiteral("every scp goes through the test fixture's scp wrapper (sh + date)"));
    co_return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    usePrivateHome(home.path());
    return QCoro::waitFor(run(home.path()));
}
