#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>

// Awaits, with the event loop running, until `done` holds; it is checked again each time
// `object` emits `signal`. Resumes with false when `limit` passed first.
//
// QCoro 0.8's own signal awaiter with a time limit is unusable here: a second emission queued
// before the coroutine resumes reaches the freed awaiter.
class SignalCondition {
public:
    template <typename T, typename Signal>
    SignalCondition(T* object, Signal signal, std::function<bool()> done, std::chrono::milliseconds limit)
        : m_done(std::move(done))
        , m_limit(limit) {
        // The awaiter may be moved into the coroutine frame: nothing here may keep `this`.
        m_connect = [object, signal](QObject* context, std::function<void()> onEmitted) {
            QObject::connect(object, signal, context, std::move(onEmitted));
        };
    }

    bool await_ready() const { return m_done(); }

    void await_suspend(std::coroutine_handle<> handle) {
        m_handle = handle;
        m_connect(m_context.get(), [this] {
            if (m_done())
                resume();
        });
        QTimer::singleShot(m_limit, m_context.get(), [this] { resume(); });
    }

    bool await_resume() const { return m_done(); }

private:
    void resume() {
        if (m_resumed)
            return;
        m_resumed = true;
        // Resuming inside the emission would let the coroutine free what is emitting.
        QMetaObject::invokeMethod(
            m_context.get(), [handle = m_handle] { handle.resume(); }, Qt::QueuedConnection);
    }

    std::function<bool()> m_done;
    std::chrono::milliseconds m_limit;
    std::function<void(QObject*, std::function<void()>)> m_connect;
    std::coroutine_handle<> m_handle;
    bool m_resumed = false;
    // Owns the connections, the timer and the queued resumption: all go with the awaiter.
    std::unique_ptr<QObject> m_context = std::make_unique<QObject>();
};
