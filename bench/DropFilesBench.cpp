// Uploading 50 files of 100 KB through the running program the way a user does from a terminal
// (`ferrywick upload FILES...`, which hands them to the running instance), with its real
// settings file and a history that is already full, round after round so that a cost growing
// with use shows; beside one scp of all 50 over the same warm shared connection, as the same
// account.
#include "BenchReport.h"
#include "IniPreferencesStore.h"
#include "LaunchedProgram.h"
#include "PrivateHome.h"
#include "ProgramHome.h"
#include "SSHUploader.h"
#include "Samples.h"
#include "SshServer.h"
#include "XWindowWatcher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace {

// Everything the timing needs is made first: the account's home, the server, all input files and a
// running instance that has already served one uncounted upload. Each round then times the upload
// command and, after it, one scp of the same files, into separate samples. The stored history is
// read after the last round and before the home is cleared, and the figures are worked out last. A
// failed step ends the run with 1; a missed goal is only reported, so the final result rests on
// the history check alone.
constexpr int fileCount = 50;
// 102,400 bytes. Has to stay a multiple of 4: the files are filled in 32-bit words, and a
// remainder would be left uninitialized.
constexpr int fileSize = 100 * 1024;
// Limit for one whole command, the upload or the scp of a round, not for one file.
constexpr int timeoutMs = 300000;

// The remote paths the command printed, one a line.
QStringList printedPaths(const QString& outputFile) {
    QFile file(outputFile);
    // An unreadable file gives no paths, which the caller's count check turns into a failed
    // upload.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList paths;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // Drops other output as well as the empty piece that split() leaves after the last
        // newline.
        if (line.startsWith('/'))
            paths << QString::fromUtf8(line);
    }
    return paths;
}

int run(const QString& programPath) {
    // Declared before home, which is built on it, so that it is also destroyed after it.
    SshServer server;
    ProgramHome home(server);
    if (!home.prepare()) {
        BenchReport::note(QStringLiteral("needs root to run the program as its own account: ") +
                          home.errorString());
        return 1;
    }
    if (!server.start()) {
        BenchReport::note(QStringLiteral("cannot start the test sshd: ") + server.errorString());
        return 1;
    }
    if (!home.reset(Settings::defaults(), false)) {
        BenchReport::note(home.errorString());
        return 1;
    }
    // New files each round, as a user uploads new screenshots: names the server has seen would
    // each take the slower way of a name clash.
    const int roundCount = positiveEnvironmentInt("FERRYWICK_BENCH_DROP_ROUNDS", 6);
    QList<QStringList> roundFiles(roundCount);
    // The fixed seed gives the same bytes in every run, while the files of one run still differ,
    // as the generator carries on from one to the next.
    QRandomGenerator random(12);
    for (int round = 0; round < roundCount; ++round) {
        for (int i = 0; i < fileCount; ++i) {
            QByteArray bytes(fileSize, Qt::Uninitialized);
            random.fillRange(reinterpret_cast<quint32*>(bytes.data()), fileSize / 4);
            // Round 2, file 7 becomes Files/drop-2-07.bin.
            const QString name =
                QStringLiteral("Files/drop-%1-%2.bin").arg(round).arg(i, 2, 10, QLatin1Char('0'));
            if (!home.writeFile(name, bytes)) {
                BenchReport::note(home.errorString());
                return 1;
            }
            roundFiles[round] << home.path() + QLatin1Char('/') + name;
        }
    }
    // Not one of the rounds: the first upload finds the remote folder.
    const QString warmUpFile = home.path() + QStringLiteral("/Files/warm-up.bin");
    if (!home.writeFile(QStringLiteral("Files/warm-up.bin"), QByteArray(fileSize, 'w'))) {
        BenchReport::note(home.errorString());
        return 1;
    }

    XWindowWatcher watcher;
    LaunchedProgram program(programPath, home.path(), home.account());
    // Tested from left to right: the program is not launched unless the watcher is connected.
    if (!watcher.isConnected() || !program.start() ||
        !watcher.waitForMapped(QStringLiteral("Ferrywick"), 30000)) {
        BenchReport::note(
            QStringLiteral("the program did not show its window; see %1/program.log").arg(home.path()));
        return 1;
    }
    const QString output = home.path() + QStringLiteral("/upload.out");
    auto upload = [&](const QStringList& paths) -> std::optional<double> {
        // Without this, a command that printed nothing could be counted by the paths an earlier
        // one left.
        QFile::remove(output);
        LaunchedProgram command(programPath, home.path(), home.account());
        command.setArguments(QStringList{QStringLiteral("upload")} + paths);
        command.setOutputFile(output);
        QElapsedTimer timer;
        timer.start();
        // Exit code 0 is not enough: there must be as many printed paths as files given, 50 in a
        // round and 1 for the warm-up.
        if (!command.start() || command.waitForExit(timeoutMs) != 0 ||
            printedPaths(output).size() != paths.size())
            return std::nullopt;
        return millisecondsSince(timer);
    };
    if (!upload({warmUpFile})) {
        BenchReport::note(QStringLiteral("the first upload failed; see %1/program.log").arg(home.path()));
        return 1;
    }

    // The same options and shared connection as the program's own scp: its control socket
    // lives below the account's cache folder.
    usePrivateHome(home.path());
    // Built after usePrivateHome(), as the socket path among the options depends on the home in
    // force.
    const QStringList scpArguments = SSHUploader::scpBaseArgs(home.settings());

    Samples uploads;
    Samples together;
    QList<double> rounds;
    for (int round = 0; round < roundCount; ++round) {
        const QStringList& files = roundFiles.at(round);
        const auto uploaded = upload(files);
        if (!uploaded) {
            BenchReport::note(QStringLiteral("round %1: the upload failed; see %2/program.log")
                                  .arg(round)
                                  .arg(home.path()));
            return 1;
        }
        uploads.add(*uploaded);
        // Kept in order as well, for the comparison of earlier and later rounds.
        rounds << *uploaded;

        const QString folder = QStringLiteral("scp-all-%1").arg(round);
        // Made before the timer starts: scp needs an existing folder as the target for several
        // files, and the cost of making it is not part of the figure.
        server.runRemote(QStringLiteral("mkdir -p ~/%1").arg(folder));
        LaunchedProgram scp(QStringLiteral("/usr/bin/scp"), home.path(), home.account());
        scp.setArguments(scpArguments + files +
                         QStringList{home.settings().host + QLatin1Char(':') + folder + QLatin1Char('/')});
        QElapsedTimer timer;
        timer.start();
        if (!scp.start() || scp.waitForExit(timeoutMs) != 0) {
            BenchReport::note(
                QStringLiteral("the scp of all files failed; see %1/program.log").arg(home.path()));
            return 1;
        }
        together.add(millisecondsSince(timer));
    }

    // The history on disk took every round and stayed full.
    IniPreferencesStore stored(home.path() + QStringLiteral("/.config/Ferrywick/Ferrywick.conf"));
    const auto history = LastUpload::listFromJson(
        stored.data(QStringLiteral("Ferrywick.recentUploads.v1")).value_or(QByteArray()));
    // The size is compared before first() is called, so an empty list does not reach it. The
    // newest entry comes first, so it has to be the last file of the last round.
    const bool historyKept = history && history->size() == ProgramHome::fullHistory &&
                             history->first().localName == QFileInfo(roundFiles.last().last()).fileName();
    program.stop();
    home.clear();

    QStringList each;
    for (const double value : std::as_const(rounds))
        each << QString::number(value, 'f', 0);
    Samples earlier;
    Samples later;
    // Six rounds split into 0–2 and 3–5; of five, the middle one counts as later: 0–1 and 2–4.
    for (qsizetype i = 0; i < rounds.size(); ++i)
        (i < rounds.size() / 2 ? earlier : later).add(rounds.at(i));
    // Medians, so one slow round hardly moves it: 600 ms against 500 ms gives 1.20×.
    const double ratio = uploads.median() / together.median();

    BenchReport::heading(QStringLiteral("ferrywick upload of %1 files of 100 KB, history full (%2 entries)")
                             .arg(fileCount)
                             .arg(ProgramHome::fullHistory));
    BenchReport::row(QStringLiteral("ferrywick upload, start to exit"), uploads.summary(),
                     QStringLiteral("one scp of all %1 files %2").arg(fileCount).arg(together.summary()));
    BenchReport::row(QStringLiteral("ratio to one scp of all files"),
                     QStringLiteral("%1×").arg(ratio, 0, 'f', 2), QStringLiteral("goal ≤ 1.5×"));
    BenchReport::row(QStringLiteral("each round in turn"),
                     each.join(QStringLiteral(", ")) + QStringLiteral(" ms"),
                     QStringLiteral("later half %1 of the earlier half")
                         .arg(QStringLiteral("%1×").arg(later.median() / earlier.median(), 0, 'f', 2)));
    BenchReport::goal(QStringLiteral("≤ 1.5× one scp of all files"), ratio <= 1.5);
    // With an earlier median of 400 ms the limit is 480 ms: 470 passes, 490 does not.
    BenchReport::goal(QStringLiteral("flat over rounds (later half ≤ 1.2× the earlier)"),
                      later.median() <= 1.2 * earlier.median());
    if (!historyKept)
        BenchReport::note(QStringLiteral("the history on disk did NOT end full with the last file first"));
    BenchReport::note(
        QStringLiteral("the program and scp run as the benchmark account, over one shared connection"));
    return historyKept ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[]) {
    // Has to exist before arguments() is read below; the first argument, if given, replaces the
    // built-in program path.
    QCoreApplication app(argc, argv);
    return run(QCoreApplication::arguments().value(1, QStringLiteral(FERRYWICK_PROGRAM)));
}
