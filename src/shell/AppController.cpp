#include "AppController.h"

#include "AppState.h"
#include "FreedesktopNotifier.h"
#include "IconFont.h"
#include "IniPreferencesStore.h"
#include "MenuBarContent.h"
#include "MenuBarIcon.h"
#include "QtPasteboard.h"
#include "ResidentPages.h"
#include "SSHUploader.h"
#include "TrayPresence.h"
#include "Updater.h"
#include "UploadNotifications.h"
#include "XdgLoginItemService.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QScreen>
#include <QSystemTrayIcon>

#include <malloc.h>

namespace {
// Qt's own upper bound for a window's width and height.
constexpr int maximumWindowExtent = (1 << 24) - 1;
} // namespace

AppController::Parts AppController::systemParts() {
    Parts parts;
    parts.preferences = std::make_unique<IniPreferencesStore>();
    parts.pasteboard = std::make_unique<QtPasteboard>();
    parts.loginItems = std::make_unique<XdgLoginItemService>();
    return parts;
}

QUrl AppController::defaultMainQml() {
    return QUrl(QStringLiteral("qrc:/Ferrywick/Views/Main.qml"));
}

AppController::AppController(Parts parts, QObject* parent)
    : QObject(parent)
    , m_preferences(std::move(parts.preferences))
    , m_pasteboard(std::move(parts.pasteboard))
    , m_loginItems(std::move(parts.loginItems))
    , m_mainQml(std::move(parts.mainQml))
    , m_trayAvailable(std::move(parts.trayAvailable))
    , m_watchTray(std::move(parts.watchTray)) {
    // Measured under X: the software scene graph keeps about 40 MB less resident than
    // OpenGL, visible or hidden, and the window is flat enough not to need a GPU.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") && qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);

    // The engine's loader thread reads and links the window's compiled QML while this thread
    // makes the state; creating the window then waits only for what is left of that.
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_mainQmlLoading = std::make_unique<QQmlComponent>(m_engine.get(), m_mainQml, QQmlComponent::Asynchronous);

    AppState::Collaborators collaborators;
    collaborators.preferences = m_preferences.get();
    collaborators.pasteboard = m_pasteboard.get();
    collaborators.loginItems = m_loginItems.get();
    collaborators.uploader = std::move(parts.uploader);
    collaborators.sshConfigPath = std::move(parts.sshConfigPath);
    m_state = std::make_unique<AppState>(std::move(collaborators));
    m_state->start();

    m_updater =
        parts.makeUpdater ? parts.makeUpdater(*m_preferences) : std::make_unique<Updater>(*m_preferences);
    // A check brings in the feed's download (Qt Network, TLS) and, when it shows something, the
    // widgets' dialogs. The daily one mostly runs while the window is closed: what it used is let
    // go when it ends, as the window's is.
    connect(m_updater.get(), &Updater::canCheckForUpdatesChanged, this, [this] {
        if (m_updater->canCheckForUpdates() && !m_mainWindow)
            releaseIdleMemory();
    });

    m_notifier = parts.notifier ? std::move(parts.notifier) : std::make_unique<FreedesktopNotifier>();
    m_uploadNotifications = std::make_unique<UploadNotifications>(*m_state, *m_notifier, [this] {
        return m_mainWindow && m_mainWindow->isVisible() &&
               !(m_mainWindow->windowStates() & Qt::WindowMinimized);
    });
}

AppController::~AppController() {
    m_uploadNotifications.reset();
    // The window's bindings read the state and the updater: it goes first.
    delete m_mainWindow.data();
    m_mainQmlLoading.reset();
    m_engine.reset();
}

void AppController::launch() {
    showMainWindow();
    // The tray's menu brings in the widgets' style and fonts; the window the user waits for
    // comes first, the tray right after its first frame (or at the first close, whichever is
    // sooner).
    connect(m_mainWindow, &QQuickWindow::frameSwapped, this, &AppController::ensureTray,
            Qt::SingleShotConnection);
}

void AppController::ensureTray() {
    if (m_trayIcon)
        return;
    m_menu = std::make_unique<MenuBarContent>(*m_state, m_updater.get());
    connect(m_menu.get(), &MenuBarContent::showMainWindowRequested, this, &AppController::showMainWindow);
    connect(m_menu.get(), &MenuBarContent::showSettingsRequested, this, &AppController::showSettingsWindow);
    connect(m_menu.get(), &MenuBarContent::quitRequested, this, &AppController::quit);

    if (!m_trayAvailable && !m_watchTray) {
        // Asked right before the icon is made, so that both see the same desktop.
        m_trayPresence = std::make_unique<TrayPresence>();
        m_trayAvailable = [presence = m_trayPresence.get()] {
            return presence->isAvailable();
        };
        connect(m_trayPresence.get(), &TrayPresence::availabilityChanged, this,
                &AppController::trayAvailabilityChanged);
    } else {
        if (!m_trayAvailable)
            m_trayAvailable = [] {
                return QSystemTrayIcon::isSystemTrayAvailable();
            };
        if (m_watchTray)
            m_watchTray([this] { trayAvailabilityChanged(); });
    }
    m_trayIcon = std::make_unique<QSystemTrayIcon>();
    m_trayIcon->setToolTip(QStringLiteral("Ferrywick"));
    m_trayIcon->setContextMenu(m_menu.get());
    connect(m_trayIcon.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    showMainWindow();
            });
    connect(m_state.get(), &AppState::isConnectingChanged, this, &AppController::updateTrayIcon);
    connect(m_state.get(), &AppState::isOnChanged, this, &AppController::updateTrayIcon);
    connect(m_state.get(), &AppState::menuBarPulsingChanged, this, &AppController::updateTrayIcon);
    updateTrayIcon();
    m_trayIcon->show();
}

void AppController::showMainWindow() {
    if (!m_mainWindow)
        createMainWindow();
    if (m_mainWindow->windowStates() & Qt::WindowMinimized)
        m_mainWindow->showNormal();
    else
        m_mainWindow->show();
    m_mainWindow->raise();
    m_mainWindow->requestActivate();
}

void AppController::showSettingsWindow() {
    showMainWindow();
    if (m_state->selectedPage() != AppPage::settings)
        m_state->setSelectedPage(AppPage::settings);
    m_state->setActivePanel(std::nullopt);
}

bool AppController::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_mainWindow)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::Close) {
        event->ignore();
        closeMainWindow();
        return true;
    }
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Q)) {
        quit();
        return true;
    }
    // Ctrl+, is matched here rather than by a QShortcut: under QApplication a
    // QShortcut only fires while a widget window is active, never for a QQuickWindow.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->keyCombination() ==
                                                 QKeyCombination(Qt::ControlModifier, Qt::Key_Comma)) {
        showSettingsWindow();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void AppController::closeMainWindow() {
    ensureTray();
    // Without a tray nothing could bring a hidden window back: the window is the program.
    // Asked at every close, so a tray that came or went since the start counts.
    if (!m_trayIcon || !m_trayAvailable()) {
        quit();
        return;
    }
    // Closing hides the window at once and releases it right after, outside its own event.
    m_mainWindow->hide();
    QMetaObject::invokeMethod(this, &AppController::releaseMainWindow, Qt::QueuedConnection);
}

void AppController::trayAvailabilityChanged() {
    // A tray gone while the window is closed would leave the program running unseen, with no way
    // to reach it: the window comes back. A tray that comes changes nothing visible.
    if (!m_trayAvailable() && !(m_mainWindow && m_mainWindow->isVisible()))
        showMainWindow();
}

void AppController::quit() {
    emit quitRequested();
}

void AppController::createMainWindow() {
    // Before any text is laid out: a font added later would make the window lay out all of its
    // text again.
    IconFont::ensureLoaded();
    if (!m_engine)
        m_engine = std::make_unique<QQmlApplicationEngine>();
    // A load already under way is finished here, on this thread, without running the event loop.
    QQmlComponent component(m_engine.get(), m_mainQml);
    m_mainQmlLoading.reset();
    QObject* root = component.createWithInitialProperties({
        {QStringLiteral("appState"), QVariant::fromValue(m_state.get())},
        {QStringLiteral("updater"), QVariant::fromValue(m_updater.get())},
        {QStringLiteral("appVersion"), QStringLiteral(FERRYWICK_VERSION)},
    });
    m_mainWindow = qobject_cast<QQuickWindow*>(root);
    if (!m_mainWindow) {
        // A broken installation still gets a window, and the tray keeps working.
        qWarning().noquote() << "Ferrywick: the main window's QML did not give a window:"
                             << component.errorString();
        delete root;
        m_mainWindow = new QQuickWindow();
    }

    // The width is fixed; the height may shrink so that the window fits a small or
    // highly scaled screen, and the pages scroll what no longer fits.
    QSize size(windowSize, windowSize);
    QSize minimum(windowSize, minimumWindowHeight);
    QRect area;
    if (QScreen* screen = m_mainWindow->screen() ? m_mainWindow->screen() : QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid()) {
        size = size.boundedTo(area.size());
        minimum = minimum.boundedTo(area.size());
    }
    m_mainWindow->setTitle(QStringLiteral("Ferrywick"));
    m_mainWindow->setMinimumSize(minimum);
    m_mainWindow->setMaximumSize(QSize(size.width(), maximumWindowExtent));
    m_mainWindow->resize(size);
    if (m_windowPosition)
        m_mainWindow->setPosition(*m_windowPosition);
    else if (area.isValid())
        m_mainWindow->setPosition(area.x() + (area.width() - size.width()) / 2,
                                  area.y() + (area.height() - size.height()) / 2);
    m_mainWindow->installEventFilter(this);

    // Nothing is drawn while the window is hidden, which is most of the time.
    connect(m_mainWindow, &QWindow::visibleChanged, m_mainWindow,
            [window = m_mainWindow.data()](bool visible) {
                if (!visible)
                    window->releaseResources();
            });
}

void AppController::releaseMainWindow() {
    // Opened again before this ran: it stays.
    if (!m_mainWindow || m_mainWindow->isVisible())
        return;
    // The program spends most of its day with the window closed; the scene and the engine are
    // most of its memory. Pages, panels and history live in the state and come back with the
    // new window; only fields typed but not saved are lost, as when a panel is dismissed.
    m_windowPosition = m_mainWindow->position();
    delete m_mainWindow.data();
    m_engine.reset();
    releaseIdleMemory();
}

void AppController::releaseIdleMemory() {
    // glibc would otherwise keep the freed pages of the scene in its arenas.
    ::malloc_trim(0);
    // The code of Qt Quick, QML and the controls stays resident after its last use, most of
    // what the closed program would hold; the kernel reclaims it and reopening reads back
    // what it needs.
    ResidentPages::releaseFileBacked();
}

void AppController::updateTrayIcon() {
    m_trayIcon->setIcon(MenuBarIcon::image(m_state->connectionPhase(), m_state->menuBarPulsing()));
}
