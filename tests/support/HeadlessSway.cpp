#include "HeadlessSway.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// sway refuses to start as root (it insists on being able to drop privileges), so under root
// it runs as this user; root still reaches its socket.
constexpr uid_t unprivilegedId = 65534;

const char* const minimalConfig = "xwayland disable\n"
                                  "output * resolution 1024x768\n";

} // namespace

HeadlessSway::~HeadlessSway() {
    stop();
}

bool HeadlessSway::start() {
    stop();
    m_error.clear();
    const QString sway = QStandardPaths::findExecutable(QStringLiteral("sway"));
    if (sway.isEmpty()) {
        m_error = QStringLiteral("sway is not installed");
        return false;
    }
    m_dir = std::make_unique<QTemporaryDir>();
    if (!m_dir->isValid()) {
        m_error = QStringLiteral("no temporary folder: ") + m_dir->errorString();
        return false;
    }
    return launch(sway);
}

bool HeadlessSway::restart() {
    stop();
    m_error.clear();
    const QString sway = QStandardPaths::findExecutable(QStringLiteral("sway"));
    if (!m_dir || sway.isEmpty()) {
        m_error = QStringLiteral("sway never ran here");
        return false;
    }
    // A socket left by a killed sway would pass for the new one before it listens.
    QDir dir(m_dir->path());
    for (const QString& name : dir.entryList({QStringLiteral("wayland-*")}, QDir::System | QDir::Files))
        dir.remove(name);
    return launch(sway);
}

bool HeadlessSway::launch(const QString& sway) {
    const QString dir = m_dir->path();
    QFile config(dir + QStringLiteral("/sway.config"));
    if (!config.open(QIODevice::WriteOnly) || config.write(minimalConfig) < 0) {
        m_error = QStringLiteral("cannot write the sway config");
        return false;
    }
    config.close();
    chmod(QFile::encodeName(dir).constData(), 0700);

    QString program = sway;
    QStringList arguments{QStringLiteral("-c"), config.fileName()};
    if (geteuid() == 0) {
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty() ||
            chown(QFile::encodeName(dir).constData(), unprivilegedId, unprivilegedId) != 0) {
            m_error = QStringLiteral("running as root, and sway cannot be started as an unprivileged user");
            return false;
        }
        const QString id = QString::number(unprivilegedId);
        arguments = QStringList{QStringLiteral("--reuid=") + id, QStringLiteral("--regid=") + id,
                                QStringLiteral("--clear-groups"), QStringLiteral("--"), sway} +
                    arguments;
        program = setpriv;
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_SOCKET"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir);
    env.insert(QStringLiteral("HOME"), dir);
    env.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    env.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    env.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    m_process.setProcessEnvironment(env);
    m_process.setWorkingDirectory(dir);
    m_process.setStandardInputFile(QProcess::nullDevice());
    m_process.setStandardOutputFile(dir + QStringLiteral("/sway.log"));
    m_process.setStandardErrorFile(dir + QStringLiteral("/sway.log"), QIODevice::Append);
    m_process.start(program, arguments);
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("sway did not start: ") + m_process.errorString();
        return false;
    }
    const bool ready = QTest::qWaitFor(
        [this] { return m_process.state() != QProcess::Running || !findSocket().isEmpty(); }, 20000);
    m_socketName = findSocket();
    if (!ready || m_process.state() != QProcess::Running || m_socketName.isEmpty()) {
        m_error = QStringLiteral("sway did not come up: ") + logTail();
        stop();
        return false;
    }
    return true;
}

void HeadlessSway::stop() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    m_socketName.clear();
}

bool HeadlessSway::isRunning() const {
    return m_process.state() == QProcess::Running && !m_socketName.isEmpty();
}

QString HeadlessSway::runtimeDir() const {
    return m_dir ? m_dir->path() : QString();
}

QString HeadlessSway::socketPath() const {
    return m_socketName.isEmpty() ? QString() : runtimeDir() + QLatin1Char('/') + m_socketName;
}

QProcessEnvironment HeadlessSway::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_SOCKET"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), m_socketName);
    env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    return env;
}

QString HeadlessSway::findSocket() const {
    const QDir dir(runtimeDir());
    const QStringList names =
        dir.entryList({QStringLiteral("wayland-*")}, QDir::System | QDir::Files, QDir::Name);
    for (const QString& name : names) {
        if (!name.endsWith(QLatin1String(".lock")))
            return name;
    }
    return {};
}

QString HeadlessSway::logTail() const {
    QFile log(runtimeDir() + QStringLiteral("/sway.log"));
    if (!log.open(QIODevice::ReadOnly))
        return QStringLiteral("(no log)");
    const QByteArray text = log.readAll();
    return QString::fromLocal8Bit(text.right(2000)).trimmed();
}
