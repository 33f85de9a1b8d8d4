#pragma once

#include "DesktopNotifier.h"

#include <QDBusConnection>
#include <QHash>

#include <optional>

// Notifications through org.freedesktop.Notifications on the session bus. Calls never wait:
// a missing or hung service costs nothing.
class FreedesktopNotifier final : public DesktopNotifier {
    Q_OBJECT

public:
    explicit FreedesktopNotifier(QDBusConnection bus = QDBusConnection::sessionBus(),
                                 QObject* parent = nullptr);

    void notify(const QString& summary, const QString& body, const QString& key = {}) override;
    void forget(const QString& key) override;

private:
    struct Keyed {
        uint id = 0;          // the service's id for it, 0 before the first answer
        bool waiting = false; // a call is out; what comes meanwhile waits for its id
        int generation = 0;   // moves on forget(), so a late answer is not taken up
        std::optional<std::pair<QString, QString>> next;
    };

    void send(const QString& summary, const QString& body, const QString& key, uint replacing);

    QDBusConnection m_bus;
    QHash<QString, Keyed> m_keyed;
};
