#pragma once

#include "SftpEchoes.h"

#include <QByteArray>
#include <QCoroTask>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

// One sftp process in batch mode, kept open over the shared connection between copies: a
// copy then costs one put instead of a new session with its own process on the server. It
// ends itself after a quiet minute, so the shared connection can still run out as before.
class SftpSession {
public:
    enum class PutOutcome {
        done,
        // The put or the session failed: a copy on its own says why, in its own words.
        failed,
        timedOut,
    };

    static constexpr int idleSeconds = 60;

    SftpSession(QString program, QStringList arguments);
    ~SftpSession();
    SftpSession(const SftpSession&) = delete;
    SftpSession& operator=(const SftpSession&) = delete;

    // Sends one batch line (a put) and waits until sftp has finished it. The session is
    // started when it is not running.
    QCoro::Task<PutOutcome> put(QByteArray putLine, double timeoutSeconds);
    // A put is under way; one copy at a time goes through a session.
    bool isBusy() const { return m_busy; }
    // The server refused the SFTP service itself: not worth asking again.
    bool isRefused() const { return m_refused; }
    // Ends the process now (before its shared connection is closed, for one).
    void end();

private:
    void start();
    // Consumes whole lines of output; returns how many of them were sftp's echo of a command.
    int takeEchoes();

    QString m_program;
    QStringList m_arguments;
    std::unique_ptr<QProcess> m_process;
    QTimer m_idle;
    SftpEchoes m_echoLines;
    // Everything the running process said, for telling a refused service from other failures.
    QByteArray m_output;
    int m_echoes = 0;
    int m_sent = 0;
    bool m_busy = false;
    bool m_refused = false;
};
