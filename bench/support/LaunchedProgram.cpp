/*
 * Runs a program under a home of its own and ends it or collects its exit code. The constructor
 * builds the environment from four of the caller's variables plus folders derived from the home,
 * and later setters may still change it. Only start() hands program, arguments and environment to
 * the QProcess, so a change made while the program runs waits for the next start. The destructor
 * goes through stop() and may therefore block.
 */
#include "LaunchedProgram.h"

#include <grp.h>
#include <unistd.h>

LaunchedProgram::LaunchedProgram(QString program, QString home, std::optional<Account> account)
    : m_program(std::move(program))
    , m_home(std::move(home))
    , m_account(account) {
    // Nothing of the caller's session leaks in (no Wayland, agent or bus of the real user).
    const QProcessEnvironment caller = QProcessEnvironment::systemEnvironment();
    // A name the caller lacks stays unset instead of becoming an empty string, which programs may
    // treat differently.
    for (const char* name : {"PATH", "DISPLAY", "LANG", "XAUTHORITY"}) {
        if (caller.contains(QLatin1String(name)))
            m_environment.insert(QLatin1String(name), caller.value(QLatin1String(name)));
    }
    m_environment.insert(QStringLiteral("HOME"), m_home);
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
    m_environment.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome());
    m_environment.insert(QStringLiteral("XDG_STATE_HOME"), m_home + QStringLiteral("/.local/state"));
    m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
    m_environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("x11"));
    m_process.setStandardOutputFile(QProcess::nullDevice());
    // Appending keeps the messages of earlier starts when the same home is launched again.
    m_process.setStandardErrorFile(m_home + QStringLiteral("/program.log"), QIODevice::Append);
}

LaunchedProgram::~LaunchedProgram() {
    stop();
}

void LaunchedProgram::setVariable(const QString& name, const QString& value) {
    m_environment.insert(name, value);
}

bool LaunchedProgram::start() {
    m_process.setProgram(m_program);
    m_process.setArguments(m_arguments);
    m_process.setProcessEnvironment(m_environment);
    m_process.setWorkingDirectory(m_home);
    if (m_account) {
        const Account account = *m_account;
        // The modifier runs in the child between fork and exec, so the caller keeps its own ids,
        // and a failed step exits before the program can run as the wrong account.
        m_process.setChildProcessModifier([account] {
            // Groups first: once the user id is dropped, they can no longer be changed.
            if (::setgroups(0, nullptr) != 0 || ::setgid(account.gid) != 0 || ::setuid(account.uid) != 0)
                ::_exit(127);
        });
    }
    m_process.start();
    return m_process.waitForStarted(10000);
}

void LaunchedProgram::stop() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        // SIGKILL is not instant either; with both waits, a stop can take up to 10 seconds.
        m_process.waitForFinished(5000);
    }
}

std::optional<int> LaunchedProgram::waitForExit(int timeoutMs) {
    // A process that has already ended must skip the wait: waitForFinished() returns false for it,
    // which would read as a timeout.
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(timeoutMs))
        return std::nullopt;
    if (m_process.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return m_process.exitCode();
}
