/*
 * Translates between the typed state and what QML can hold. Outward, optionals, structs and enum
 * values become variants, maps and names, with an empty value where there is nothing to show.
 * Inward, names from views are parsed and handed to the typed setters, which decide whether to
 * notify, and host edits run as tasks whose outcomes come back through one signal.
 */
#include "AppState.h"

#include "LocalFolders.h"
#include "Record.h"
#include "SSHConfigHosts.h"

// An invalid QVariant stands for "no upload yet", so a view can tell it from a map.
QVariant AppState::lastUploadVariant() const {
    return m_lastUpload ? QVariant(m_lastUpload->toVariantMap()) : QVariant();
}

QVariantList AppState::includedHostsVariant() const {
    QVariantList list;
    list.reserve(m_includedHosts.size());
    for (const SSHConfigHosts::IncludedHost& host : m_includedHosts)
        list.append(QVariantMap{{QStringLiteral("alias"), host.alias},
                                {QStringLiteral("file"), host.file},
                                {QStringLiteral("displayFile"), LocalFolders::displayPath(host.file)}});
    return list;
}

QString AppState::activePanelName() const {
    return m_activePanel ? toName(m_activePanel->kind) : QString();
}

QString AppState::activePanelHost() const {
    return m_activePanel && m_activePanel->kind == ActivePanel::Kind::editHost ? m_activePanel->host
                                                                               : QString();
}

// An unknown name leaves the panel that is open as it is.
void AppState::openPanel(const QString& panel, const QString& host) {
    const auto kind = fromName<ActivePanel::Kind>(panel);
    if (!kind) {
        qWarning("Unknown panel %s", qPrintable(panel));
        return;
    }
    // The host is kept for editHost alone; one passed along with another kind is dropped.
    setActivePanel(ActivePanel{*kind, *kind == ActivePanel::Kind::editHost ? host : QString()});
}

void AppState::closePanel() {
    setActivePanel(std::nullopt);
}

void AppState::setSelectedPageName(const QString& name) {
    if (const auto page = fromName<AppPage>(name))
        setSelectedPage(*page);
}

QVariantMap AppState::readinessVariant() const {
    QVariantMap map;
    for (auto it = m_readinessByHost.begin(); it != m_readinessByHost.end(); ++it) {
        map.insert(it.key(), Record::toVariantMap(*it));
    }
    return map;
}

// Both lists come from one listing, so they describe the same reading of the config.
void AppState::reloadHosts() {
    const SSHConfigHosts::Listing listing = SSHConfigHosts::list(m_sshConfigPath);
    setSshHosts(listing.aliases);
    setIncludedHosts(listing.included);
}

QVariantMap AppState::connectionDetailsMap(const QString& alias) {
    return Record::toVariantMap(connectionDetails(alias));
}

void AppState::saveSSHConnectionFromView(const QString& originalHost, const QString& alias,
                                         const QString& hostName, const QString& user, const QString& port,
                                         const QString& remoteDir) {
    // Without an original host this adds an entry: "" becomes nullopt, while "web" edits the entry
    // web. The call does not wait for the outcome.
    saveSSHConnection(originalHost.isEmpty() ? std::nullopt : std::optional(originalHost), alias, hostName,
                      user, port, remoteDir)
        .then([this](const Outcome& outcome) { emit sshConfigEditEnded(outcome); });
}

void AppState::deleteSSHConnectionFromView(const QString& host) {
    deleteSSHConnection(host).then([this](const Outcome& outcome) { emit sshConfigEditEnded(outcome); });
}
