#include "SftpSession.h"

#include "SSHUploader.h"

#include <QElapsedTimer>
#include <QObject>

#include <algorithm>
#include <coroutine>
#include <limits>

namespace {

// sftp in batch mode has no reply of its own to a put; the echo of a harmless command written
// after it says the put is done.
const QByteArray afterPut = QByteArrayLiteral("pwd\n");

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
    // Errors and echoes in one stream, in the order sftp wrote them.
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_echoLines = SftpEchoes();
    m_output.clear();
    m_echoes = 0;
    m_sent = 0;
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

int SftpSession::takeEchoes() {
    const QByteArray fresh = m_process->readAllStandardOutput();
    // Kept only for reading a refusal, which comes before any echo.
    if (m_output.size() < 4096)
        m_output += fresh.left(4096 - m_output.size());
    return m_echoLines.add(fresh);
}

QCoro::Task<SftpSession::PutOutcome> SftpSession::put(QByteArray putLine, double timeoutSeconds) {
    m_busy = true;
    m_idle.stop();
    if (!m_process || m_process->state() == QProcess::NotRunning)
        start();
    QProcess* process = m_process.get();
    m_process->write(putLine + afterPut);
    m_sent += 2;
    const int wanted = m_sent;

    QElapsedTimer elapsed;
    elapsed.start();
    const qint64 limitMs =
        qint64(std::clamp(timeoutSeconds * 1000.0, 0.0, double(std::numeric_limits<int>::max())));
    PutOutcome outcome = PutOutcome::failed;
    while (true) {
        if (process != m_process.get()) {
            // Ended from outside (its shared connection is being closed).
            break;
        }
        m_echoes += takeEchoes();
        if (m_echoes >= wanted) {
            outcome = PutOutcome::done;
            break;
        }
        if (process->state() == QProcess::NotRunning) {
            // Refused before any command ran: SFTP is not served there.
            m_refused = m_echoes == 0 && SSHUploader::isSftpRefusal(QString::fromUtf8(m_output));
            m_process.reset();
            break;
        }
        const qint64 left = limitMs - elapsed.elapsed();
        if (left <= 0) {
            outcome = PutOutcome::timedOut;
            m_process->kill();
            end();
            break;
        }
        co_await ProgressAwaiter(process, int(left));
    }
    m_busy = false;
    if (m_process)
        m_idle.start();
    co_return outcome;
}
