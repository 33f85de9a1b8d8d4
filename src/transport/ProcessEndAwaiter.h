#pragma once

#include <QObject>
#include <QProcess>
#include <coroutine>
#include <memory>

// Suspends until a started QProcess has finished or has failed to start. QCoro's own process
// waits sit out their whole timeout when the program cannot be started, hence this one.
class ProcessEndAwaiter {
public:
    explicit ProcessEndAwaiter(QProcess* process)
        : m_process(process) {}

    bool await_ready() const noexcept { return m_process->state() == QProcess::NotRunning; }

    void await_suspend(std::coroutine_handle<> handle) {
        QProcess* process = m_process;
        QObject* context = m_context.get();
        auto resume = [process, context, handle] {
            QObject::disconnect(process, nullptr, context, nullptr);
            // Resuming inside QProcess's own signal would let the coroutine destroy the
            // process while it is still emitting.
            QMetaObject::invokeMethod(
                context, [handle] { handle.resume(); }, Qt::QueuedConnection);
        };
        QObject::connect(process, &QProcess::finished, context, resume);
        QObject::connect(process, &QProcess::errorOccurred, context, [resume](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                resume();
        });
    }

    void await_resume() const noexcept {}

private:
    QProcess* m_process;
    // Owns the connections and the queued resumption, so both vanish with the coroutine frame.
    std::shared_ptr<QObject> m_context = std::make_shared<QObject>();
};
