#pragma once

#include <QObject>

#include <memory>

class QDBusServiceWatcher;
class XembedTrayWatch;

// Whether the tray icon has somewhere to show, now, told by the desktop's own notices.
//
// Qt picks the icon's kind once, when the first tray icon is made: a StatusNotifierItem when a
// StatusNotifierWatcher with a registered host is on the session bus, an XEmbed icon otherwise
// (X11 only). It never switches later, so only the tray of the kind Qt picked counts: the
// watcher's bus name for the first, the XEmbed tray manager's selection for the second.
// QSystemTrayIcon::isSystemTrayAvailable() cannot be used here: it answers yes for either kind
// (an XEmbed tray while Qt serves the icon over D-Bus, say) and opens a bus connection each time.
//
// Make it right before the first QSystemTrayIcon, so that both see the same desktop.
class TrayPresence final : public QObject {
    Q_OBJECT

public:
    explicit TrayPresence(QObject* parent = nullptr);
    ~TrayPresence() override;

    bool isAvailable() const;
    bool usesStatusNotifier() const { return m_statusNotifier; }

signals:
    // Emitted when isAvailable() changes.
    void availabilityChanged();

private:
    void update();

    bool m_statusNotifier = false;
    bool m_watcherPresent = false;
    QDBusServiceWatcher* m_watcher = nullptr;
    std::unique_ptr<XembedTrayWatch> m_xembed;
    bool m_available = false;
};
