// A server whose file-transfer process stops answering while its connection stays alive (a
// hung home folder, an overloaded machine): how long a copy and a batch take to say so.
#include "BenchImages.h"
#include "BenchReport.h"
#include "PrivateHome.h"
#include "SSHUploader.h"
#include "SshServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <csignal>

namespace {

constexpr double goalSeconds = 30;

QString seconds(qint64 milliseconds) {
    return QStringLiteral("%1 s").arg(double(milliseconds) / 1000.0, 0, 'f', 1);
}

// Taking workDir by value puts a copy in the coroutine frame, so it stays valid across each
// suspension. The result becomes the exit code of the program: 0 only when both stalls were
// reported within the goal.
QCoro::Task<int> run(QString workDir) {
    SshServer server;
    if (!server.start()) {
        BenchReport::note(QStringLiteral("cannot start the test sshd: ") + server.errorString());
        co_return 1;
    }
    const QString small = workDir + QStringLiteral("/small.png");
    const QString large = workDir + QStringLiteral("/large.png");
    // The contents are one repeated byte, not real images; only the sizes matter. The 64 MiB file
    // gives the batch a transfer long enough to be interrupted, while 200 KiB keeps the other
    // copies short.
    if (!BenchImages::write(small, QByteArray(200 * 1024, 's')) ||
        !BenchImages::write(large, QByteArray(64 * 1024 * 1024, 'l'))) {
        BenchReport::note(QStringLiteral("cannot write the files to send"));
        co_return 1;
    }
    SSHUploader uploader(server.sshWrapper(), server.scpWrapper());
    Settings settings;
    settings.host = server.hostAlias();
    settings.remoteDir = QStringLiteral("~/stalled");

    BenchReport::heading(QStringLiteral("Stalled file server (SIGSTOP of the sessions' sftp processes)"));
    QElapsedTimer clock;
    clock.start();
    // This first copy runs before anything is stopped. It gives the healthy time for comparison
    // and leaves a session behind for the stalled copy to use.
    co_await uploader.upload(small, QStringLiteral("warm.png"), settings);
    const qint64 healthy = clock.elapsed();

    // One copy through the kept session after the server's side stopped.
    server.signalFileTransfers(SIGSTOP);
    clock.restart();
    QString message;
    try {
        co_await uploader.upload(small, QStringLiteral("single.png"), settings);
    } catch (const UserFacingError& error) {
        message = error.description();
    }
    // The time is taken whether the copy threw or returned. If it returned, message stays empty
    // and the note at the end shows no text.
    const qint64 single = clock.elapsed();
    // A stopped process stays stopped until SIGCONT, so without this the batch would begin against
    // a server that is already stalled.
    server.signalFileTransfers(SIGCONT);

    // A batch of 20 whose second file is on its way when the server stops.
    QList<BatchFile> files{{small, QStringLiteral("b-0.png")}, {large, QStringLiteral("b-1.png")}};
    for (int i = 2; i < 20; ++i)
        files << BatchFile{small, QStringLiteral("b-%1.png").arg(i)};
    QElapsedTimer sinceStall;
    clock.restart();
    // Index 1 is the large file. The lambda may capture locals by reference because they live in
    // this coroutine's frame, which waits here until the batch is over. The batch clock covers the
    // healthy part too, so sinceStall times the stall separately.
    const QList<BatchFileOutcome> outcomes =
        co_await uploader.uploadBatch(files, settings, [&](qsizetype index) {
            if (index == 1) {
                server.signalFileTransfers(SIGSTOP);
                sinceStall.start();
            }
        });
    const qint64 batch = clock.elapsed();
    // An invalid timer means the callback never reached index 1 and nothing was stopped. The -1
    // then makes the goal fail instead of passing for a stall that never happened.
    const qint64 afterStall = sinceStall.isValid() ? sinceStall.elapsed() : -1;
    server.signalFileTransfers(SIGCONT);
    const qsizetype arrived = std::count_if(
        outcomes.begin(), outcomes.end(), [](const BatchFileOutcome& outcome) { return outcome.uploaded(); });

    const QString floor = QStringLiteral("stall limit %1 s; healthy copy %2")
                              .arg(SSHUploader::stallSeconds)
                              .arg(seconds(healthy));
    BenchReport::row(QStringLiteral("single copy, to its failure"), seconds(single), floor);
    BenchReport::row(QStringLiteral("batch of 20, stall to the end of the batch"), seconds(afterStall),
                     QStringLiteral("whole batch %1; %2 of 20 arrived").arg(seconds(batch)).arg(arrived));
    BenchReport::note(QStringLiteral("the user sees: ") + message);
    // The goal is in seconds and the clocks in milliseconds, so the limit is 30000: a copy of
    // 25400 ms meets it, one of 30001 ms does not.
    const bool met = single <= goalSeconds * 1000 && afterStall >= 0 && afterStall <= goalSeconds * 1000;
    BenchReport::goal(
        QStringLiteral("a stalled server costs under %1 s, a copy or a whole batch").arg(goalSeconds), met);
    co_return met ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    // The private home is set before run() creates the server and the uploader. The folder is
    // removed when home goes out of scope, after waitFor() has returned.
    usePrivateHome(home.path());
    return QCoro::waitFor(run(home.path()));
}
