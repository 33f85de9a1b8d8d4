/*
 * Feeds a byte array into a descriptor from the event loop. The constructor writes at once, and a
 * small payload can end there; otherwise a write notifier calls writeSome() again whenever there
 * is room. Completion, a write error and the time limit all end in finish(), which closes the
 * descriptor and schedules deletion. If the parent deletes the object first, the destructor closes
 * it.
 */
#include "PipeWriter.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

// A reader that closed its end would raise SIGPIPE, whose default action ends the program;
// block it around the write and take back the one this write raised.
ssize_t writeWithoutSigpipe(int fd, const char* data, size_t size) {
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    const bool alreadyPending = sigismember(&pending, SIGPIPE);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);

    const ssize_t written = write(fd, data, size);
    const int writeError = errno;
    // Standard signals do not queue, so one pending beforehand merges with ours and is left alone.
    // Ours must be taken before the old mask returns, or it would be delivered then.
    if (written < 0 && writeError == EPIPE && !alreadyPending) {
        const timespec noWait{0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &noWait) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = writeError;
    return written;
}

} // namespace

void PipeWriter::start(int fd, QByteArray bytes, std::chrono::milliseconds limit, QObject* parent) {
    new PipeWriter(fd, std::move(bytes), limit, parent);
}

PipeWriter::PipeWriter(int fd, QByteArray bytes, std::chrono::milliseconds limit, QObject* parent)
    : QObject(parent)
    , m_fd(fd)
    , m_bytes(std::move(bytes)) {
    fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    if (writeSome()) {
        finish();
        return;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Write, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        if (writeSome())
            finish();
    });
    // The limit covers the whole transfer; progress does not restart it.
    QTimer::singleShot(limit, this, &PipeWriter::finish);
}

PipeWriter::~PipeWriter() {
    if (m_fd >= 0)
        close(m_fd);
}

bool PipeWriter::writeSome() {
    while (m_written < m_bytes.size()) {
        const ssize_t written =
            writeWithoutSigpipe(m_fd, m_bytes.constData() + m_written, size_t(m_bytes.size() - m_written));
        if (written > 0) {
            m_written += written;
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        // Only EAGAIN means waiting for room; another failure, such as EPIPE, ends the transfer
        // like completion does.
        return !(written < 0 && errno == EAGAIN);
    }
    return true;
}

void PipeWriter::finish() {
    if (m_notifier)
        m_notifier->setEnabled(false);
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
    deleteLater();
}
