/*
 * Fills the benchmark account's home with an ssh key, an ssh config, a settings file and a
 * generated upload history. prepare() has to succeed before reset(), which empties the home and
 * writes everything again, so each run starts from the same kind of state. The key and the
 * connection details come from the test server, while writeSettingsFile() and history() need
 * neither server nor account and work for any home.
 */
#include "ProgramHome.h"

#include "IniPreferencesStore.h"
#include "SshServer.h"

#include <QFile>
#include <QUuid>

namespace {

// Must match the keys the application state keeps paste mode and the history under.
const QString isOnKey = QStringLiteral("Ferrywick.isOn.v1");
const QString historyKey = QStringLiteral("Ferrywick.recentUploads.v1");

} // namespace

// Only a reference is kept, so the server must outlive this object.
ProgramHome::ProgramHome(const SshServer& server)
    : m_server(server) {}

bool ProgramHome::prepare() {
    return m_account.ensure();
}

// The account's home is emptied before anything is written. The settings file is written directly
// and not through m_account, so ownEverything() has to come after it.
bool ProgramHome::reset(Settings settings, bool pasteModeOn) {
    if (!m_account.resetHome() || !m_account.writeFile(QStringLiteral(".ssh/bench_key"), clientKey()) ||
        !m_account.writeFile(QStringLiteral(".ssh/config"), sshConfig()))
        return false;
    settings.host = m_server.hostAlias();
    // settings() returns this copy with the test server's host in it; when a key or config write
    // fails, it still returns the previous one.
    m_settings = settings;
    writeSettingsFile(path(), settings, pasteModeOn);
    return m_account.ownEverything();
}

void ProgramHome::writeSettingsFile(const QString& home, const Settings& settings, bool pasteModeOn) {
    IniPreferencesStore store(home + QStringLiteral("/.config/Ferrywick/Ferrywick.conf"));
    settings.save(store);
    store.setBoolean(isOnKey, pasteModeOn);
    const QString host = settings.host.isEmpty() ? QStringLiteral("devbox") : settings.host;
    store.setData(historyKey, LastUpload::listToJson(history(fullHistory, host)));
}

QList<LastUpload> ProgramHome::history(int count, const QString& host) {
    QList<LastUpload> uploads;
    const QDateTime newest = QDateTime::currentDateTimeUtc().addDays(-1);
    // Entry i is 10 minutes older than the one before it, so entry 99 lies 16.5 hours behind the
    // newest. The name is built from i alone and does not follow that time: i = 30 gives day 03
    // and 09.30.30. Day and minute repeat together only after 420 entries, so a full history has
    // no duplicate names.
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("Screenshot 2026-11-%1 at 09.%2.%3.png")
                                 .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                 .arg(i % 60, 2, 10, QLatin1Char('0'))
                                 .arg(i * 7 % 60, 2, 10, QLatin1Char('0'));
        uploads.append(LastUpload{QUuid::createUuid(), name,
                                  QStringLiteral("/home/deploy/.ferrywick/uploads/earlier-%1.png").arg(i),
                                  host, newest.addSecs(-600 * i)});
    }
    return uploads;
}

QByteArray ProgramHome::clientKey() const {
    // The fixture's own config names the key its server accepts.
    QFile config(m_server.configPath());
    config.open(QIODevice::ReadOnly);
    for (const QByteArray& line : config.readAll().split('\n')) {
        const QByteArray trimmed = line.trimmed();
        // The prefix with its space is 13 characters long, hence mid(13). The first such line
        // decides, and without one the key is empty.
        if (trimmed.startsWith("IdentityFile ")) {
            QFile key(QString::fromLocal8Bit(trimmed.mid(13).trimmed()));
            key.open(QIODevice::ReadOnly);
            return key.readAll();
        }
    }
    return {};
}

QByteArray ProgramHome::sshConfig() const {
    // The two identity options keep ssh to the bench key, whatever agent or default keys exist.
    // accept-new lets the first connection record the host key without a prompt, which nobody
    // could answer in a benchmark.
    return QStringLiteral("Host %1\n"
                          "  HostName 127.0.0.1\n"
                          "  Port %2\n"
                          "  User %3\n"
                          "  IdentityFile ~/.ssh/bench_key\n"
                          "  IdentitiesOnly yes\n"
                          "  IdentityAgent none\n"
                          "  UserKnownHostsFile ~/.ssh/known_hosts\n"
                          "  StrictHostKeyChecking accept-new\n")
        .arg(m_server.hostAlias())
        .arg(m_server.port())
        .arg(m_server.remoteUser())
        .toUtf8();
}
