#include "MenuBarContent.h"

#include "AppState.h"
#include "SymbolIcon.h"
#include "Text.h"
#include "Updater.h"

#include <QPalette>

namespace {

// QMenu reads "&" as a mnemonic marker; names from outside must show as typed.
QString menuText(QString text) {
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace

MenuBarContent::MenuBarContent(AppState& state, Updater* updater, QWidget* parent)
    : QMenu(parent)
    , m_state(state)
    , m_updater(updater) {
    m_statusItem = addAction(QString());
    m_statusItem->setEnabled(false);

    m_toggleItem = addAction(QString());
    m_toggleItem->setCheckable(true);
    connect(m_toggleItem, &QAction::triggered, this, [this] {
        const bool on = !m_state.isOn();
        // QAction flips its own mark on a click; the state decides what it shows.
        updateToggle();
        m_state.setOn(on);
    });

    addSeparator();

    m_hostMenu = addMenu(
        SymbolIcon::icon(QStringLiteral("server.rack"), palette().color(QPalette::WindowText)), QString());
    buildHostMenu();

    m_copyLastPathItem = addAction(QStringLiteral("Copy Last Path"));
    connect(m_copyLastPathItem, &QAction::triggered, this, [this] { m_state.copyLastRemotePath(); });
    m_lastUploadItem = addAction(QString());
    m_lastUploadItem->setEnabled(false);
    QFont caption = font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    m_lastUploadItem->setFont(caption);
    // Shown only while failed uploads wait to be sent again.
    m_retryItem = addAction(QStringLiteral("Retry"));
    connect(m_retryItem, &QAction::triggered, this, [this] { m_state.retryFailedUploads(); });

    addSeparator();

    connect(addAction(QStringLiteral("Open Ferrywick...")), &QAction::triggered, this,
            &MenuBarContent::showMainWindowRequested);
    connect(addAction(QStringLiteral("Settings...")), &QAction::triggered, this,
            &MenuBarContent::showSettingsRequested);
    m_checkForUpdatesItem = addAction(QStringLiteral("Check for Updates..."));
    connect(m_checkForUpdatesItem, &QAction::triggered, this, [this] {
        if (m_updater)
            m_updater->checkForUpdates();
    });
    connect(addAction(QStringLiteral("Quit")), &QAction::triggered, this, &MenuBarContent::quitRequested);

    connect(&m_state, &AppState::isConnectingChanged, this, &MenuBarContent::updateStatus);
    connect(&m_state, &AppState::isOnChanged, this, &MenuBarContent::updateStatus);
    connect(&m_state, &AppState::isConnectingChanged, this, &MenuBarContent::updateToggle);
    connect(&m_state, &AppState::isOnChanged, this, &MenuBarContent::updateToggle);
    connect(&m_state, &AppState::settingsChanged, this, &MenuBarContent::updateToggle);
    connect(&m_state, &AppState::settingsChanged, this, &MenuBarContent::updateHostSelection);
    connect(&m_state, &AppState::sshHostsChanged, this, &MenuBarContent::rebuildHostItems);
    connect(&m_state, &AppState::lastUploadChanged, this, &MenuBarContent::updateLastUpload);
    connect(&m_state, &AppState::failedUploadsChanged, this, &MenuBarContent::updateRetry);
    if (m_updater)
        connect(m_updater, &Updater::canCheckForUpdatesChanged, this, &MenuBarContent::updateCheckForUpdates);

    updateStatus();
    updateToggle();
    rebuildHostItems();
    updateLastUpload();
    updateRetry();
    updateCheckForUpdates();
}

void MenuBarContent::updateRetry() {
    const int count = m_state.failedUploadCount();
    m_retryItem->setVisible(count > 0);
    m_retryItem->setText(count == 1 ? QStringLiteral("Retry Failed Upload")
                                    : QStringLiteral("Retry %1 Failed Uploads").arg(count));
}

QString MenuBarContent::menuTitle(ConnectionPhase phase) {
    switch (phase) {
    case ConnectionPhase::connecting:
        return QStringLiteral("Connecting...");
    case ConnectionPhase::on:
        return QStringLiteral("Ferrywick is on");
    case ConnectionPhase::off:
        break;
    }
    return QStringLiteral("Ferrywick is off");
}

QString MenuBarContent::menuIconName(ConnectionPhase phase) {
    switch (phase) {
    case ConnectionPhase::connecting:
        return QStringLiteral("arrow.triangle.2.circlepath");
    case ConnectionPhase::on:
        return QStringLiteral("bolt.fill");
    case ConnectionPhase::off:
        break;
    }
    return QStringLiteral("power");
}

void MenuBarContent::buildHostMenu() {
    m_hostsEnd = m_hostMenu->addSeparator();
    connect(m_hostMenu->addAction(QStringLiteral("Reload SSH Config")), &QAction::triggered, this,
            [this] { m_state.reloadHosts(); });
    connect(m_hostMenu->addAction(QStringLiteral("Add SSH Connection...")), &QAction::triggered, this,
            &MenuBarContent::addSSHConnection);
}

void MenuBarContent::rebuildHostItems() {
    for (QAction* item : std::as_const(m_hostItems)) {
        m_hostMenu->removeAction(item);
        // A host item may be the one whose click led here.
        item->deleteLater();
    }
    m_hostItems.clear();

    const QStringList hosts = m_state.sshHosts();
    if (hosts.isEmpty()) {
        auto* none = new QAction(QStringLiteral("No SSH config hosts found"), m_hostMenu);
        none->setEnabled(false);
        m_hostItems.append(none);
    }
    for (const QString& alias : hosts) {
        auto* item = new QAction(menuText(alias), m_hostMenu);
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, alias] {
            updateHostSelection();
            m_state.selectHost(alias);
        });
        m_hostItems.append(item);
    }
    m_hostMenu->insertActions(m_hostsEnd, m_hostItems);
    updateHostSelection();
}

void MenuBarContent::updateStatus() {
    const ConnectionPhase phase = m_state.connectionPhase();
    m_statusItem->setText(menuTitle(phase));
    m_statusItem->setIcon(SymbolIcon::icon(menuIconName(phase), palette().color(QPalette::WindowText)));
}

void MenuBarContent::updateToggle() {
    const bool on = m_state.isOn();
    m_toggleItem->setText(on ? QStringLiteral("Turn Off") : QStringLiteral("Turn On"));
    m_toggleItem->setChecked(on);
    m_toggleItem->setEnabled(!chosenHost().isEmpty() && !m_state.isConnecting());
}

void MenuBarContent::updateHostSelection() {
    const QString host = chosenHost();
    m_hostMenu->setTitle(host.isEmpty() ? QStringLiteral("Choose Host") : menuText(host));
    const QStringList hosts = m_state.sshHosts();
    for (qsizetype i = 0; i < hosts.size() && i < m_hostItems.size(); ++i)
        m_hostItems[i]->setChecked(hosts[i] == host);
}

void MenuBarContent::updateLastUpload() {
    const auto& last = m_state.lastUpload();
    m_copyLastPathItem->setVisible(last.has_value());
    m_lastUploadItem->setVisible(last.has_value());
    m_lastUploadItem->setText(last ? menuText(Text::compactFilename(last->remotePath)) : QString());
}

void MenuBarContent::updateCheckForUpdates() {
    m_checkForUpdatesItem->setEnabled(m_updater && m_updater->canCheckForUpdates());
}

void MenuBarContent::addSSHConnection() {
    emit showMainWindowRequested();
    if (m_state.selectedPage() != AppPage::hosts)
        m_state.setSelectedPage(AppPage::hosts);
    m_state.setActivePanel(ActivePanel{ActivePanel::Kind::addHost, {}});
}

QString MenuBarContent::chosenHost() const {
    return Text::trimmed(m_state.settings().host);
}
