#include "AppState.h"

#include "SSHConfigHosts.h"

namespace {

QVariantMap uploadMap(const LastUpload& upload) {
    return {
        {QStringLiteral("id"), upload.id.toString(QUuid::WithoutBraces).toUpper()},
        {QStringLiteral("localName"), upload.localName},
        {QStringLiteral("remotePath"), upload.remotePath},
        {QStringLiteral("host"), upload.host},
        {QStringLiteral("date"), upload.date},
    };
}

} // namespace

QVariant AppState::lastUploadVariant() const {
    return m_lastUpload ? QVariant(uploadMap(*m_lastUpload)) : QVariant();
}

QVariantList AppState::recentUploadsVariant() const {
    QVariantList list;
    list.reserve(m_recentUploads.size());
    for (const LastUpload& upload : m_recentUploads)
        list.append(uploadMap(upload));
    return list;
}

QVariantMap AppState::settingsVariant() const {
    QVariantMap dirs;
    for (auto it = m_settings.remoteDirsByHost.begin(); it != m_settings.remoteDirsByHost.end(); ++it)
        dirs.insert(it.key(), it.value());
    const Settings& s = m_settings;
    return {
        {QStringLiteral("host"), s.host},
        {QStringLiteral("username"), s.username},
        {QStringLiteral("port"), s.port ? QVariant(*s.port) : QVariant()},
        {QStringLiteral("remoteDir"), s.remoteDir},
        {QStringLiteral("screenshotFolder"), s.screenshotFolder},
        {QStringLiteral("filenamePattern"), s.filenamePattern},
        {QStringLiteral("monitorClipboard"), s.monitorClipboard},
        {QStringLiteral("monitorScreenshots"), s.monitorScreenshots},
        {QStringLiteral("showNotifications"), s.showNotifications},
        {QStringLiteral("autoCopyPath"), s.autoCopyPath},
        {QStringLiteral("remoteDirsByHost"), dirs},
        {QStringLiteral("cleanupDays"), s.cleanupDays},
        {QStringLiteral("launchAtLogin"), s.launchAtLogin},
    };
}

void AppState::setSettingsField(const QString& field, const QVariant& value) {
    Settings s = m_settings;
    if (field == QLatin1String("host"))
        s.host = value.toString();
    else if (field == QLatin1String("username"))
        s.username = value.toString();
    else if (field == QLatin1String("port")) {
        bool ok = false;
        const int port = value.toString().trimmed().toInt(&ok);
        s.port = ok ? std::optional(port) : std::nullopt;
    } else if (field == QLatin1String("remoteDir"))
        s.remoteDir = value.toString();
    else if (field == QLatin1String("screenshotFolder"))
        s.screenshotFolder = value.toString();
    else if (field == QLatin1String("filenamePattern"))
        s.filenamePattern = value.toString();
    else if (field == QLatin1String("monitorClipboard"))
        s.monitorClipboard = value.toBool();
    else if (field == QLatin1String("monitorScreenshots"))
        s.monitorScreenshots = value.toBool();
    else if (field == QLatin1String("showNotifications"))
        s.showNotifications = value.toBool();
    else if (field == QLatin1String("autoCopyPath"))
        s.autoCopyPath = value.toBool();
    else if (field == QLatin1String("cleanupDays"))
        s.cleanupDays = value.toInt();
    else if (field == QLatin1String("launchAtLogin"))
        s.launchAtLogin = value.toBool();
    else {
        qWarning("Unknown settings field %s", qPrintable(field));
        return;
    }
    setSettings(s);
}

QString AppState::activePanelName() const {
    return m_activePanel ? toName(m_activePanel->kind) : QString();
}

QString AppState::activePanelHost() const {
    return m_activePanel && m_activePanel->kind == ActivePanel::Kind::editHost ? m_activePanel->host
                                                                               : QString();
}

void AppState::openPanel(const QString& panel, const QString& host) {
    const auto kind = activePanelKindFromName(panel);
    if (!kind) {
        qWarning("Unknown panel %s", qPrintable(panel));
        return;
    }
    setActivePanel(ActivePanel{*kind, *kind == ActivePanel::Kind::editHost ? host : QString()});
}

void AppState::closePanel() {
    setActivePanel(std::nullopt);
}

void AppState::setSelectedPageName(const QString& name) {
    if (const auto page = appPageFromName(name))
        setSelectedPage(*page);
}

QVariantMap AppState::readinessVariant() const {
    QVariantMap map;
    for (auto it = m_readinessByHost.begin(); it != m_readinessByHost.end(); ++it) {
        map.insert(it.key(), QVariantMap{{QStringLiteral("kind"), toName(it->kind)},
                                         {QStringLiteral("message"), it->message}});
    }
    return map;
}

void AppState::reloadHosts() {
    setSshHosts(SSHConfigHosts::load(m_sshConfigPath));
}

QVariantMap AppState::connectionDetailsMap(const QString& alias) {
    const SSHConnectionDetails d = connectionDetails(alias);
    return {{QStringLiteral("alias"), d.alias},
            {QStringLiteral("hostName"), d.hostName},
            {QStringLiteral("user"), d.user},
            {QStringLiteral("port"), d.port},
            {QStringLiteral("remoteDir"), d.remoteDir}};
}

QString AppState::saveSSHConnectionFromView(const QString& originalHost, const QString& alias,
                                            const QString& hostName, const QString& user, const QString& port,
                                            const QString& remoteDir) {
    return saveSSHConnection(originalHost.isEmpty() ? std::nullopt : std::optional(originalHost), alias,
                             hostName, user, port, remoteDir);
}

QString AppState::deleteSSHConnectionFromView(const QString& host) {
    return deleteSSHConnection(host);
}
