/*
 * Changes the SSH config through SSHConfigEditor and brings the app's state into line with it. A
 * host's connection details live in the config file, its remote folder in the settings, so saving
 * and deleting touch both. The config is written first, and a failure there returns before any
 * state changes. If the selected host is affected, its cached home folder is forgotten and its
 * shared connection closed. Hosts from included files are only looked up and their files opened.
 */
#include "AppState.h"

#include "FileOpener.h"
#include "LocalFolders.h"
#include "SSHConfigEditor.h"
#include "SSHConfigHosts.h"
#include "SSHUploader.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// The pointer leads into the list itself, so it must not be kept once the list changes.
const SSHConfigHosts::IncludedHost* findIncluded(const QList<SSHConfigHosts::IncludedHost>& hosts,
                                                 const QString& alias) {
    const auto found =
        std::find_if(hosts.begin(), hosts.end(),
                     [&alias](const SSHConfigHosts::IncludedHost& host) { return host.alias == alias; });
    return found == hosts.end() ? nullptr : &*found;
}

} // namespace

SSHConnectionDetails AppState::connectionDetails(const QString& aliasText) {
    const QString alias = aliasText.trimmed();
    SSHConnectionDetails details = SSHConfigEditor(m_sshConfigPath).connectionDetails(alias);
    details.remoteDir = m_settings.remoteDirFor(alias);
    return details;
}

// originalHost is the alias being edited and is unset for a new connection. Saving ends in
// selectHost, so the saved host becomes the selected one and, with paste mode on, is tested
// afresh.
QCoro::Task<Outcome> AppState::saveSSHConnection(std::optional<QString> originalHost, QString alias,
                                                 QString hostName, QString user, QString port,
                                                 QString remoteDir) {
    const SSHConfigEditor editor(m_sshConfigPath);
    const SSHConfigEditor::SaveOutcome outcome =
        co_await editor.saveSSHConnection(originalHost, alias, hostName, user, port, m_sshHosts);
    if (!outcome.saved)
        co_return Outcome::failure(outcome.message);

    // The entry may now name another server or account: the shared connection and the home
    // folder learnt through it belong to the old one.
    const QString selected = m_settings.host.trimmed();
    // Editing web in place matches the saved alias; renaming web to web2 matches originalHost.
    // This must run while m_settings still names the old host. selectHost alone would not close
    // the connection when the alias stays the same.
    if (!selected.isEmpty() &&
        (selected == outcome.alias || (originalHost && originalHost->trimmed() == selected))) {
        m_uploader->forgetCachedHome(m_settings);
        closeMaster(m_settings);
    }
    // After a rename the old alias must not keep its folder entry; setRemoteDir below deals with
    // the new alias.
    if (originalHost && originalHost->trimmed() != outcome.alias) {
        Settings renamed = m_settings;
        renamed.remoteDirsByHost.remove(originalHost->trimmed());
        setSettingsSuppressingRestart(renamed);
    }
    const QString folder = remoteDir.trimmed();
    // A blank field passes on the default folder, which makes setRemoteDir remove the host's own
    // entry instead of storing a copy.
    setRemoteDir(folder.isEmpty() ? m_settings.remoteDir : folder, outcome.alias);
    reloadHosts();
    selectHost(outcome.alias);
    co_return Outcome::success(outcome.message);
}

QCoro::Task<Outcome> AppState::deleteSSHConnection(QString hostText) {
    const QString alias = hostText.trimmed();
    const SSHConfigEditor editor(m_sshConfigPath);
    const SSHConfigEditor::DeleteOutcome outcome = co_await editor.deleteSSHConnection(alias);
    if (!outcome.deleted)
        co_return Outcome::failure(outcome.message);

    // Kept because the host is cleared below, while forgetCachedHome and closeMaster need settings
    // that still name it.
    const Settings before = m_settings;
    Settings updated = m_settings;
    updated.remoteDirsByHost.remove(alias);
    const bool wasSelected = m_settings.host.trimmed() == alias;
    if (wasSelected)
        updated.host.clear();
    setSettingsSuppressingRestart(updated);
    if (wasSelected) {
        m_uploader->forgetCachedHome(before);
        closeMaster(before);
        // Makes a turnOn or switchHost still waiting for the deleted host drop its answer, which
        // could otherwise start paste mode again.
        ++m_connectGeneration;
        setIsConnecting(false);
        assignIsOn(false);
        setLastUpload(std::nullopt);
    }
    reloadHosts();
    co_return Outcome::success(outcome.message);
}

// An empty alias changes the default folder and leaves the entries of the hosts alone. Example:
// with the default /a, giving web the folder /b stores an entry, and giving it /a or a blank
// removes it.
void AppState::setRemoteDir(const QString& remoteDir, const QString& alias) {
    const QString host = alias.trimmed();
    Settings updated = m_settings;
    if (host.isEmpty()) {
        updated.remoteDir = remoteDir;
    } else {
        const QString folder = remoteDir.trimmed();
        if (folder.isEmpty() || folder == m_settings.remoteDir)
            updated.remoteDirsByHost.remove(host);
        else
            updated.remoteDirsByHost.insert(host, folder);
    }
    setSettings(updated);
}

Outcome AppState::openSSHConfig() {
    const QString path = SSHConfigEditor(m_sshConfigPath).ensureSSHConfig();
    if (!m_fileOpener.open(path))
        return Outcome::failure(QStringLiteral("Could not open %1.").arg(path));
    // The empty message tells showOutcome to leave the status line alone.
    return Outcome::success(QString());
}

// Compares the alias as given, so the caller has to trim it first.
bool AppState::hasHost(const QString& alias) const {
    return m_sshHosts.contains(alias) || findIncluded(m_includedHosts, alias);
}

QString AppState::includedHostFile(const QString& alias) const {
    const SSHConfigHosts::IncludedHost* host = findIncluded(m_includedHosts, alias.trimmed());
    return host ? LocalFolders::displayPath(host->file) : QString();
}

Outcome AppState::openIncludedHostFile(const QString& alias) {
    const SSHConfigHosts::IncludedHost* host = findIncluded(m_includedHosts, alias.trimmed());
    if (!host)
        return Outcome::failure(
            QStringLiteral("\u201c%1\u201d is not a host of an included file.").arg(alias));
    const QString path = host->file;
    // The list dates from the last time the hosts were loaded, so the file may have gone since.
    if (!QFileInfo(path).isFile())
        return Outcome::failure(
            QStringLiteral("%1 is no longer there. Reload the hosts.").arg(LocalFolders::displayPath(path)));
    if (!m_fileOpener.open(path))
        return Outcome::failure(QStringLiteral("Could not open %1.").arg(LocalFolders::displayPath(path)));
    return Outcome::success(QString());
}

void AppState::showOutcome(const QString& message, bool ok) {
    // A success with nothing to say (the config file opened) leaves the status line as it was.
    if (ok && message.isEmpty())
        return;
    setStatus(message, ok ? StatusKind::success : StatusKind::error);
}
