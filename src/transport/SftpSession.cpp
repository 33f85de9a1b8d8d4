#include "SftpSession.h"

#include "ProcessActivity.h"
#include "SSHUploader.h"
#include "Text.h"

#include <QElapsedTimer>
#include <QObject>
#include <QRandomGenerator>
#include <QVariant>

#include <algorithm>
#include <coroutine>
#include <limits>

namespace {

// How often a running transfer's byte counters are looked at.
constexpr int activityTickMs = 1000;
constexpr qsizetype keptErrorBytes = 64 * 1024;

// Suspends until the process writes, ends or fails to start, or the time is up.
class ProgressAwaiter {
public:
    ProgressAwaiter(QProcess* process, int timeoutMs)
        : m_process(process)
        , m_timeoutMs(timeoutMs) {}

    bool await_ready() const noexcept { return m_process->state() == QProcess::NotRunning; }

    void await_suspend(std::coroutine_handle<> handle) {
        QObject* context = m_context.get();
        auto resume = [context, handle] {
            // Only the first of the events resumes; the others find the context gone quiet.
            if (context->property("resumed").toBool())
                return;
            context->setProperty("resumed", true);
            QMetaObject::invokeMethod(
                context, [handle] { handle.resume(); }, Qt::QueuedConnection);
        };
        QObject::connect(m_process, &QProcess::readyReadStandardOutput, context, resume);
        QObject::connect(m_process, &QProcess::readyReadStandardError, context, resume);
        QObject::connect(m_process, &QProcess::finished, context, resume);
        QObject::connect(m_process, &QProcess::errorOccurred, context, resume);
        auto* timer = new QTimer(context);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, context, resume);
        timer->start(m_timeoutMs);
    }

    void await_resume() const noexcept {}

private:
    QProcess* m_process;
    int m_timeoutMs;
    std::shared_ptr<QObject> m_context = std::make_shared<QObject>();
};

qint64 milliseconds(double seconds) {
    return qint64(std::clamp(seconds * 1000.0, 0.0, double(std::numeric_limits<int>::max())));
}

// Whole lines of standard output as they arrive.
class Lines {
public:
    QList<QByteArray> add(const QByteArray& piece) {
        m_partial += piece;
        QList<QByteArray> lines;
        qsizetype start = 0;
        for (qsizetype end = m_partial.indexOf('\n'); end >= 0; end = m_partial.indexOf('\n', start)) {
            lines.append(m_partial.mid(start, end - start));
            start = end + 1;
        }
        m_partial.remove(0, start);
        return lines;
    }
    // The last line counts too when sftp was stopped before it ended it.
    QList<QByteArray> rest() {
        return m_partial.isEmpty() ? QList<QByteArray>() : QList{std::exchange(m_partial, {})};
    }

private:
    QByteArray m_partial;
};

// The path of the failing change of folder that ends a group. Nothing can be made under
// /dev/null, so the change fails the same way everywhere, and the "-" keeps sftp going.
QByteArray markerPath(const QByteArray& token, qsizetype group) {
    return QByteArrayLiteral("/dev/null/ferrywick-") + token + '-' + QByteArray::number(group);
}

QByteArray markerLine(const QByteArray& token, qsizetype group) {
    return QByteArrayLiteral("-lcd \"") + markerPath(token, group) + '"';
}

QString decoded(const QByteArray& bytes) {
    QString text;
    if (!Text::decodeUtf8Strict(bytes, &text))
        text = QString::fromLatin1(bytes);
    return text;
}

} // namespace

SftpSession::SftpSession(QString program, QStringList arguments)
    : m_program(std::move(program))
    , m_arguments(std::move(arguments)) {
    m_idle.setSingleShot(true);
    m_idle.setInterval(idleSeconds * 1000);
    QObject::connect(&m_idle, &QTimer::timeout, [this] {
        if (!m_busy)
            end();
    });
}

SftpSession::~SftpSession() {
    end();
}

void SftpSession::start() {
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(m_program);
    m_process->setArguments(m_arguments);
    m_process->start();
}

void SftpSession::end() {
    m_idle.stop();
    if (!m_process)
        return;
    QProcess* process = m_process.release();
    if (process->state() == QProcess::NotRunning) {
        delete process;
        return;
    }
    // At the end of its input sftp closes its channel and leaves; the shared connection stays.
    // Nobody waits for it: the process object goes once the child has gone.
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->closeWriteChannel();
    QTimer::singleShot(int(SSHUploader::killGraceSeconds * 1000), process, [process] { process->kill(); });
}

QCoro::Task<SftpSession::Run> SftpSession::send(QList<QByteArray> groups, Progress progress,
                                                double stallSeconds, double groupTimeoutSeconds) {
    m_busy = true;
    m_idle.stop();
    Run run;
    if (!m_process || m_process->state() == QProcess::NotRunning) {
        start();
        run.fresh = true;
    }
    QProcess* process = m_process.get();

    // A token of this run, so that no echo of an earlier run or other text can pass for ours.
    const QByteArray token = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    QByteArray script;
    for (qsizetype i = 0; i < groups.size(); ++i)
        script += groups.at(i) + markerLine(token, i) + '\n';
    process->write(script);
    // Out now, not when the event loop next runs: what the caller does once this task waits
    // (tidying the folder) and whatever else is queued need not come before the copy starts.
    if (process->state() == QProcess::Running)
        process->waitForBytesWritten(0);

    // Standard output says which commands have run; standard error, in its own order, what
    // went wrong. A group is done once both have passed its marker.
    Lines lines;
    Lines errorLines;
    QByteArray errors;
    qsizetype echoedGroups = 0;
    QList<QByteArray> groupErrors{QByteArray()};
    auto keep = [](QByteArray& kept, const QByteArray& line) {
        if (kept.size() < keptErrorBytes)
            kept += (line + '\n').left(keptErrorBytes - kept.size());
    };
    auto reportDone = [&] {
        const qsizetype ready = std::min(echoedGroups, groupErrors.size() - 1);
        while (run.groupsDone < ready) {
            if (progress.done)
                progress.done(run.groupsDone, decoded(groupErrors.at(run.groupsDone)));
            ++run.groupsDone;
        }
    };
    auto take = [&](const QList<QByteArray>& taken) {
        for (const QByteArray& line : taken) {
            if (!line.startsWith(QByteArrayLiteral("sftp> ")) || echoedGroups >= groups.size())
                continue;
            if (line.mid(6) == markerLine(token, echoedGroups)) {
                ++echoedGroups;
                run.commandsStarted = 0;
                continue;
            }
            if (run.commandsStarted++ == 0 && progress.started)
                progress.started(echoedGroups);
        }
        reportDone();
    };
    auto takeErrors = [&](const QList<QByteArray>& taken) {
        for (const QByteArray& line : taken) {
            const qsizetype group = groupErrors.size() - 1;
            if (group < groups.size() && line.contains(markerPath(token, group))) {
                groupErrors.append(QByteArray());
                continue;
            }
            keep(groupErrors.last(), line);
            keep(errors, line);
        }
        reportDone();
    };

    QElapsedTimer groupClock;
    groupClock.start();
    qsizetype timedGroup = 0;
    QElapsedTimer quiet;
    quiet.start();
    std::optional<quint64> moved;
    bool waited = false;
    const qint64 stallMs = milliseconds(stallSeconds);
    const qint64 groupLimitMs = milliseconds(groupTimeoutSeconds);

    while (true) {
        if (process != m_process.get()) {
            run.end = End::closed;
            break;
        }
        const QByteArray freshErrors = process->readAllStandardError();
        takeErrors(errorLines.add(freshErrors));
        const QByteArray freshOutput = process->readAllStandardOutput();
        take(lines.add(freshOutput));
        if (!freshErrors.isEmpty() || !freshOutput.isEmpty())
            quiet.restart();
        if (run.groupsDone == groups.size()) {
            run.end = End::completed;
            break;
        }
        if (process->state() == QProcess::NotRunning) {
            takeErrors(errorLines.rest());
            take(lines.rest());
            run.end = run.groupsDone == groups.size() ? End::completed : End::exited;
            run.exitStatus = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : 255;
            if (process->error() == QProcess::FailedToStart) {
                run.launchFailed = true;
                errors += process->errorString().toUtf8();
            }
            m_process.reset();
            break;
        }

        // Looked at only when sftp said nothing since the last look: output already counts as
        // activity, and each look reads several files under /proc.
        if (waited && freshErrors.isEmpty() && freshOutput.isEmpty()) {
            if (const auto now = ProcessActivity::bytesMoved(process->processId()); now != moved) {
                moved = now;
                quiet.restart();
            }
        }
        if (timedGroup != run.groupsDone) {
            timedGroup = run.groupsDone;
            groupClock.restart();
        }
        const qint64 groupLeft = groupLimitMs - groupClock.elapsed();
        const qint64 stallLeft = stallMs - quiet.elapsed();
        if (groupLeft <= 0 || stallLeft <= 0) {
            run.end = groupLeft <= 0 ? End::timedOut : End::stalled;
            m_process->kill();
            end();
            break;
        }
        const int wait = int(std::min(std::min(groupLeft, stallLeft), qint64(activityTickMs)));
        co_await ProgressAwaiter(process, wait);
        waited = true;
    }

    run.errors = decoded(errors);
    m_busy = false;
    if (m_process)
        m_idle.start();
    co_return run;
}
