#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <optional>
#include <sys/types.h>

// The real program started the way a desktop session starts it, but with a HOME and XDG
// folders of its own (prepared by the caller) and, when given, as another account.
class LaunchedProgram {
public:
    struct Account {
        uid_t uid = 0;
        gid_t gid = 0;
        bool operator==(const Account&) const = default;
    };

    LaunchedProgram(QString program, QString home, std::optional<Account> account = std::nullopt);
    ~LaunchedProgram();
    LaunchedProgram(const LaunchedProgram&) = delete;
    LaunchedProgram& operator=(const LaunchedProgram&) = delete;

    // Added to (or replacing) the environment of the next start().
    void setVariable(const QString& name, const QString& value);
    void setArguments(const QStringList& arguments) { m_arguments = arguments; }
    // Where standard output goes (it is discarded unless given).
    void setOutputFile(const QString& path) { m_process.setStandardOutputFile(path); }
    // The folders HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME and XDG_RUNTIME_DIR point at.
    QString configHome() const { return m_home + QStringLiteral("/.config"); }
    QString cacheHome() const { return m_home + QStringLiteral("/.cache"); }
    QString runtimeDir() const { return m_home + QStringLiteral("/run"); }

    bool start();
    const QString& program() const { return m_program; }
    qint64 pid() const { return m_process.processId(); }
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    QString errorString() const { return m_process.errorString(); }
    // SIGTERM, as a session's end sends it; SIGKILL when it has not gone after a few seconds.
    void stop();
    // The exit status once the program has ended by itself; empty when it crashed or was still
    // running after timeoutMs.
    std::optional<int> waitForExit(int timeoutMs);

private:
    QString m_program;
    QStringList m_arguments;
    QString m_home;
    std::optional<Account> m_account;
    QProcessEnvironment m_environment;
    QProcess m_process;
};
