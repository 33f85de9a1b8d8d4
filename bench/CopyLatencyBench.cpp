// Copy to path: from another program putting a full-HD PNG on the X clipboard to the remote
// path being readable from the clipboard, through the real program with paste mode on, its
// real settings file and a full history. Beside it the least the work can cost: the same image
// read off the clipboard plus one put on an sftp session kept open over the same warm shared
// connection, as the same account.
#include "BenchImages.h"
#include "BenchReport.h"
#include "LaunchedProgram.h"
#include "PrivateHome.h"
#include "ProgramHome.h"
#include "SSHUploader.h"
#include "Samples.h"
#include "SshServer.h"
#include "XServerWarmUp.h"
#include "XWindowWatcher.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <grp.h>
#include <unistd.h>

namespace {

constexpr int warmUpCopies = 2;

// Runs the event loop until `done` holds, checked at each clipboard change; false after timeoutMs.
// Once it holds it is not asked again: each ask may read the clipboard, and that read would be
// counted in the figure (or, for the floor, replace the read that was timed).
bool waitForClipboard(const std::function<bool()>& done, int timeoutMs) {
    if (done())
        return true;
    bool held = false;
    QEventLoop loop;
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, &loop, [&] {
        if (!held && done()) {
            held = true;
            loop.quit();
        }
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return held;
}

QString clipboardText() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data ? data->text() : QString();
}

// Another program owning the clipboard with the image, as a screenshot tool leaves it.
std::unique_ptr<QProcess> offerImage(const QString& file) {
    auto owner = std::make_unique<QProcess>();
    owner->start(QStringLiteral("xclip"),
                 {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                  QStringLiteral("-t"), QStringLiteral("image/png"), QStringLiteral("-i"), file});
    return owner;
}

void endOwner(std::unique_ptr<QProcess>& owner) {
    if (!owner)
        return;
    owner->kill();
    owner->waitForFinished(2000);
    owner.reset();
}

// One sftp process kept open as the account, in batch mode: each command is echoed as it starts,
// so the echo of a comment sent after a put says the put is done.
class KeptSftp {
public:
    bool start(const ProgramHome& home) {
        QStringList arguments{QStringLiteral("-b"), QStringLiteral("-")};
        arguments << SSHUploader::scpBaseArgs(home.settings()) << home.settings().hostTarget();
        m_process.setProgram(QStringLiteral("/usr/bin/sftp"));
        m_process.setArguments(arguments);
        m_process.setWorkingDirectory(home.path());
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        environment.insert(QStringLiteral("HOME"), home.path());
        m_process.setProcessEnvironment(environment);
        const LaunchedProgram::Account account = home.account();
        m_process.setChildProcessModifier([account] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(account.gid) != 0 || ::setuid(account.uid) != 0)
                ::_exit(127);
        });
        m_process.start();
        return m_process.waitForStarted(10000);
    }

    std::optional<double> put(const QString& localPath, const QString& remoteName) {
        const QByteArray marker = "# done " + QByteArray::number(++m_count);
        QElapsedTimer timer;
        timer.start();
        m_process.write("put " + QFile::encodeName(localPath) + ' ' + remoteName.toUtf8() + '\n' + marker +
                        '\n');
        const QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired()) {
            while (m_process.canReadLine()) {
                if (m_process.readLine().trimmed() == "sftp> " + marker)
                    return millisecondsSince(timer);
            }
            if (m_process.state() != QProcess::Running ||
                !m_process.waitForReadyRead(int(deadline.remainingTime())))
                break;
        }
        return std::nullopt;
    }

    ~KeptSftp() {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(2000);
    }

    QString errors() { return QString::fromLocal8Bit(m_process.readAllStandardError()).trimmed(); }

private:
    QProcess m_process;
    int m_count = 0;
};

// Asks the running program, as its user would, until paste mode is on: only images copied
// after that are uploaded.
bool waitForPasteMode(const QString& programPath, const ProgramHome& home, int timeoutMs) {
    const QString output = home.path() + QStringLiteral("/status.out");
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        LaunchedProgram status(programPath, home.path(), home.account());
        status.setArguments({QStringLiteral("status")});
        status.setOutputFile(output);
        if (status.start() && status.waitForExit(10000) == 0) {
            QFile file(output);
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains("Connection: on"))
                return true;
        }
        QThread::msleep(100);
    }
    return false;
}

int run(const QString& programPath) {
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
    Settings settings = Settings::defaults();
    // Several copies a second would otherwise share one remote name.
    settings.filenamePattern = QStringLiteral("bench-{HHmmss-SSS}.png");
    if (!home.reset(settings, true)) {
        BenchReport::note(home.errorString());
        return 1;
    }

    const int copies = positiveEnvironmentInt("FERRYWICK_BENCH_COPIES", 40);
    QStringList files;
    QList<QByteArray> images;
    for (int i = 0; i < warmUpCopies + copies; ++i) {
        images << BenchImages::png(BenchImages::screenshot(i));
        const QString name = QStringLiteral("Pictures/copy-%1.png").arg(i);
        if (!home.writeFile(name, images.last())) {
            BenchReport::note(home.errorString());
            return 1;
        }
        files << home.path() + QLatin1Char('/') + name;
    }

    if (!warmUpXServer()) {
        BenchReport::note(QStringLiteral("cannot reach the X server to warm it up"));
        return 1;
    }
    XWindowWatcher watcher;
    LaunchedProgram program(programPath, home.path(), home.account());
    if (!watcher.isConnected() || !program.start() ||
        !watcher.waitForMapped(QStringLiteral("Ferrywick"), 30000) ||
        !waitForPasteMode(programPath, home, 30000)) {
        BenchReport::note(QStringLiteral("the program did not come up with paste mode on; see %1/program.log")
                              .arg(home.path()));
        return 1;
    }

    Samples toPath;
    Samples readBack;
    Samples toOwner;
    QStringList missed;
    QString lastPath;
    qint64 totalBytes = 0;
    for (int i = 0; i < files.size(); ++i) {
        QElapsedTimer timer;
        timer.start();
        // When the image's owner has the clipboard: what comes before is xclip starting.
        qint64 changeSeen = -1;
        qint64 lastChange = -1;
        qint64 pathOwned = -1;
        int changes = 0;
        QObject changeWatch;
        // Connected before the wait below, so each change is timed before the wait looks at it.
        QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, &changeWatch, [&] {
            lastChange = timer.nsecsElapsed();
            if (changeSeen < 0)
                changeSeen = lastChange;
            ++changes;
        });
        auto owner = offerImage(files.at(i));
        // Nothing is asked of xclip: while it sends the image to the program in pieces it drops
        // every other request, and Qt then waits 5 s for an answer that never comes, long after
        // the path is there. The path comes with the change after xclip's own.
        const bool arrived = waitForClipboard(
            [&] {
                if (changes < 2)
                    return false;
                const QString text = clipboardText();
                if (!text.startsWith(QLatin1Char('/')) || text == lastPath)
                    return false;
                // The path is on the clipboard from the change that brought it.
                pathOwned = lastChange;
                return true;
            },
            30000);
        const double elapsed = millisecondsSince(timer);
        endOwner(owner);
        if (!arrived) {
            // Counted and reported rather than ending the run: a lost copy is a finding too.
            missed << QStringLiteral("copy %1").arg(i);
            continue;
        }
        lastPath = clipboardText();
        if (i < warmUpCopies || changeSeen < 0)
            continue;
        toPath.add(elapsed);
        readBack.add(elapsed - double(changeSeen) / 1e6);
        toOwner.add(double(pathOwned - changeSeen) / 1e6);
        totalBytes += images.at(i).size();
    }
    const SshServer::RemoteResult size = server.runRemote(QStringLiteral("wc -c < '%1'").arg(lastPath));
    const bool intact =
        !lastPath.isEmpty() && size.standardOutput.trimmed().toLongLong() == images.last().size();
    program.stop();

    // The floor, with the program gone: the same images read off the clipboard, each put on a
    // kept session over the shared connection the program left warm.
    usePrivateHome(home.path());
    KeptSftp sftp;
    Samples readOff;
    Samples put;
    Samples floor;
    // Its first put logs in, and may set up the shared connection again.
    if (!sftp.start(home) || !sftp.put(files.first(), QStringLiteral("floor-warm-up.png"))) {
        BenchReport::note(QStringLiteral("the kept sftp session did not start: ") + sftp.errors());
        BenchReport::row(QStringLiteral("clipboard change → path on the clipboard"), toOwner.summary());
        return 1;
    }
    for (int i = warmUpCopies; i < files.size(); ++i) {
        auto owner = offerImage(files.at(i));
        QByteArray read;
        double readMs = 0;
        waitForClipboard(
            [&] {
                // Timed from the change, as the program's copy is: asking the owner what it
                // offers is part of reading the image off the clipboard.
                QElapsedTimer timer;
                timer.start();
                const QMimeData* data = QGuiApplication::clipboard()->mimeData();
                if (!data || !data->hasFormat(QStringLiteral("image/png")))
                    return false;
                read = data->data(QStringLiteral("image/png"));
                readMs = millisecondsSince(timer);
                return true;
            },
            30000);
        endOwner(owner);
        const auto putMs = sftp.put(files.at(i), QStringLiteral("floor-%1.png").arg(i));
        if (read != images.at(i) || !putMs) {
            BenchReport::note(QStringLiteral("the floor's copy %1 failed").arg(i));
            return 1;
        }
        readOff.add(readMs);
        put.add(*putMs);
        floor.add(readMs + *putMs);
    }
    home.clear();

    // The copy is done when the path is on the clipboard: another program learns of it from the
    // owner change, as it learnt of the image, and the path it then reads is checked above. How
    // long that read takes is the reader's own work (this benchmark's Qt asks for the formats and
    // the text, and looks up each format's name on the way, a round trip each); the floor has no
    // such read, so it is shown apart and not judged.
    const double ratio = toOwner.median() / floor.median();
    BenchReport::heading(
        QStringLiteral("Copy to path (1920×1080 PNG, xclip → remote path on the clipboard)"));
    BenchReport::row(QStringLiteral("image size (mean)"),
                     QStringLiteral("%1 MB").arg(
                         double(totalBytes) / std::max<qsizetype>(1, toPath.count()) / 1e6, 0, 'f', 2));
    BenchReport::row(
        QStringLiteral("clipboard change → path on the clipboard"), toOwner.summary(),
        QStringLiteral("image read off the clipboard + one put on a kept sftp %1").arg(floor.summary()));
    BenchReport::row(QStringLiteral("ratio to the floor"), QStringLiteral("%1×").arg(ratio, 0, 'f', 2),
                     QStringLiteral("floor: read %1 ms + put %2 ms; goal ≤ 1.25×")
                         .arg(readOff.median(), 0, 'f', 0)
                         .arg(put.median(), 0, 'f', 0));
    BenchReport::row(QStringLiteral("clipboard change → path read back"), readBack.summary(),
                     QStringLiteral("%1× the floor, with this benchmark's read of the path")
                         .arg(readBack.median() / floor.median(), 0, 'f', 2));
    BenchReport::row(QStringLiteral("xclip start → path read back"), toPath.summary());
    BenchReport::goal(QStringLiteral("≤ 1.25× the floor"), ratio <= 1.25);
    for (const QString& miss : std::as_const(missed))
        BenchReport::note(QStringLiteral("NOT uploaded within 30 s: ") + miss);
    if (!intact)
        BenchReport::note(QStringLiteral("the last uploaded file's size differs from the copied image"));
    BenchReport::note(
        QStringLiteral("the program and the floor run as the benchmark account, over one shared connection"));
    return intact && missed.isEmpty() ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    return run(QCoreApplication::arguments().value(1, QStringLiteral(FERRYWICK_PROGRAM)));
}
