#pragma once

#include "DesktopNotifier.h"
#include "LoginItemService.h"
#include "Pasteboard.h"
#include "PreferencesStore.h"
#include "SSHUploader.h"
#include "Updater.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class AppState;
class UploadNotifications;
class MenuBarContent;
class QQmlApplicationEngine;
class QQmlComponent;
class QSystemTrayIcon;
class TrayPresence;

// The application's owner of everything long-lived: the one AppState, the Updater,
// the main window and the tray icon with its menu.
class AppController : public QObject {
    Q_OBJECT

public:
    struct Parts {
        std::unique_ptr<PreferencesStore> preferences;
        std::unique_ptr<Pasteboard> pasteboard;
        std::unique_ptr<LoginItemService> loginItems;
        std::unique_ptr<SSHUploader> uploader; // the system's ssh and scp when empty
        QString sshConfigPath;                 // ~/.ssh/config when empty
        // Created after the state and started at once; the build's feed when empty.
        std::function<std::unique_ptr<Updater>(PreferencesStore&)> makeUpdater;
        QUrl mainQml = defaultMainQml();
        // Whether a tray can show our icon now, and a way to be told when that may have changed
        // (called once with the function to call then). Both empty: the desktop's answers.
        std::function<bool()> trayAvailable;
        std::function<void(std::function<void()>)> watchTray;
        // Desktop notifications; the session bus's service when empty.
        std::unique_ptr<DesktopNotifier> notifier;
    };

    // The desktop's own services: the INI store, the clipboard, XDG autostart.
    static Parts systemParts();
    static QUrl defaultMainQml();
    static constexpr int windowSize = 640;
    // The window may be made this low; lower only where the screen is lower still.
    static constexpr int minimumWindowHeight = 560;

    // Starts reading the main window's QML in the background, then creates the state (which
    // loads everything and may turn paste mode back on) and the updater. Nothing is shown
    // before launch().
    explicit AppController(Parts parts, QObject* parent = nullptr);
    ~AppController() override;

    // Puts up the tray icon and shows the main window, as at every launch.
    void launch();

    AppState& state() { return *m_state; }
    Updater& updater() { return *m_updater; }
    // Empty until the main window is shown, and again soon after it was closed.
    QQuickWindow* mainWindow() const { return m_mainWindow; }
    QSystemTrayIcon* trayIcon() const { return m_trayIcon.get(); }
    MenuBarContent* menu() const { return m_menu.get(); }

public slots:
    void showMainWindow();
    void showSettingsWindow();
    // What the window's close button does: hides it where a tray can bring it back, else quits.
    void closeMainWindow();
    void quit();

signals:
    // The user asked to end the program (the menu's Quit, Ctrl+Q, closing the window without a tray).
    void quitRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createMainWindow();
    // The tray icon and its menu, made once.
    void ensureTray();
    // Destroys the closed window's scene and its QML engine; showMainWindow() builds them anew.
    void releaseMainWindow();
    // Returns the closed program's freed heap and the pages of its mapped files to the system.
    void releaseIdleMemory();
    void updateTrayIcon();
    void trayAvailabilityChanged();

    std::unique_ptr<PreferencesStore> m_preferences;
    std::unique_ptr<Pasteboard> m_pasteboard;
    std::unique_ptr<LoginItemService> m_loginItems;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<Updater> m_updater;
    QUrl m_mainQml;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    // The first window's QML, being read by the engine's loader thread until the window is made.
    std::unique_ptr<QQmlComponent> m_mainQmlLoading;
    QPointer<QQuickWindow> m_mainWindow;
    // Where the user left the window before it was released.
    std::optional<QPoint> m_windowPosition;
    std::unique_ptr<MenuBarContent> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_trayIcon;
    std::function<bool()> m_trayAvailable;
    std::function<void(std::function<void()>)> m_watchTray;
    std::unique_ptr<TrayPresence> m_trayPresence;
    std::unique_ptr<DesktopNotifier> m_notifier;
    std::unique_ptr<UploadNotifications> m_uploadNotifications;
};
