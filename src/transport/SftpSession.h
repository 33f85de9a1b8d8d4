#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

// One sftp process in batch mode, kept open over the shared connection between copies: a
// copy then costs one put instead of a new session with its own process on the server. It
// ends itself after a quiet minute, so the shared connection can still run out as before.
//
// Work is sent as groups of commands (one file's put and rename). After each group goes a
// change of local folder that always fails, to a path under /dev/null carrying a token of this
// run and the group's number: sftp echoes every command on standard output just before it runs
// it, and says on standard error that it could not change folder. The echo says the group's
// commands have run; the error says everything the group wrote on standard error has been read,
// so a failure of one of its commands that does not stop sftp (a command with a leading "-")
// is known before the group counts as done. Standard error, where a server's banner and
// warnings end up too, is never taken for an echo.
class SftpSession {
public:
    static constexpr int idleSeconds = 60;

    enum class End {
        completed, // every group done
        exited,    // sftp left: the command it was running failed, or its connection did
        stalled,   // nothing moved for the stall limit
        timedOut,  // one group took longer than its limit
        closed,    // ended from outside, for its shared connection to be closed
    };

    struct Run {
        End end = End::completed;
        qsizetype groupsDone = 0;
        // Commands of the group after the last one done that had started when sftp stopped.
        int commandsStarted = 0;
        // The process was started for this run (its login, banner and all).
        bool fresh = false;
        // sftp itself could not be started.
        bool launchFailed = false;
        int exitStatus = 0;
        // What sftp and ssh wrote to standard error during the run.
        QString errors;
    };

    struct Progress {
        std::function<void(qsizetype group)> started;
        // With what sftp wrote on standard error while the group ran.
        std::function<void(qsizetype group, const QString& errors)> done;
    };

    SftpSession(QString program, QStringList arguments);
    ~SftpSession();
    SftpSession(const SftpSession&) = delete;
    SftpSession& operator=(const SftpSession&) = delete;

    // Sends the groups, each a run of whole batch lines, and waits until sftp has done them
    // all or stopped. The session is started when it is not running. Each group gets
    // groupTimeoutSeconds from the moment its first command starts.
    QCoro::Task<Run> send(QList<QByteArray> groups, Progress progress, double stallSeconds,
                          double groupTimeoutSeconds);
    // One run at a time goes through a session.
    bool isBusy() const { return m_busy; }
    // Ends the process now (before its shared connection is closed, for one).
    void end();

private:
    void start();

    QString m_program;
    QStringList m_arguments;
    std::unique_ptr<QProcess> m_process;
    QTimer m_idle;
    bool m_busy = false;
};
