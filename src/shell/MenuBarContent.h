#pragma once

#include "Vocabulary.h"

#include <QList>
#include <QMenu>
#include <QPointer>

class AppState;
class Updater;

// The tray icon's menu. Holds no state of its own: every title, check mark and
// enabled flag follows AppState (and the Updater) as their properties change.
// Opening windows and quitting belong to the application, so those items only ask.
class MenuBarContent : public QMenu {
    Q_OBJECT

public:
    explicit MenuBarContent(AppState& state, Updater* updater = nullptr, QWidget* parent = nullptr);

    static QString menuTitle(ConnectionPhase phase);
    static QString menuIconName(ConnectionPhase phase);

signals:
    void showMainWindowRequested();
    void showSettingsRequested();
    void quitRequested();

private:
    void buildHostMenu();
    void rebuildHostItems();
    void updateStatus();
    void updateToggle();
    void updateHostSelection();
    void updateLastUpload();
    void updateRetry();
    void updateCheckForUpdates();
    void addSSHConnection();
    QString chosenHost() const;

    AppState& m_state;
    QPointer<Updater> m_updater;

    QAction* m_statusItem = nullptr;
    QAction* m_toggleItem = nullptr;
    QMenu* m_hostMenu = nullptr;
    QAction* m_hostsEnd = nullptr;
    QList<QAction*> m_hostItems;
    QAction* m_copyLastPathItem = nullptr;
    QAction* m_lastUploadItem = nullptr;
    QAction* m_retryItem = nullptr;
    QAction* m_checkForUpdatesItem = nullptr;
};
