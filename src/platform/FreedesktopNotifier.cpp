#include "FreedesktopNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>

FreedesktopNotifier::FreedesktopNotifier(QDBusConnection bus, QObject* parent)
    : DesktopNotifier(parent)
    , m_bus(std::move(bus)) {}

void FreedesktopNotifier::notify(const QString& summary, const QString& body, const QString& key) {
    if (!m_bus.isConnected())
        return;
    if (key.isEmpty()) {
        send(summary, body, key, 0);
        return;
    }
    Keyed& keyed = m_keyed[key];
    if (keyed.waiting) {
        // Replacing needs the id the pending call will bring; only the newest text matters.
        keyed.next = std::pair(summary, body);
        return;
    }
    keyed.waiting = true;
    send(summary, body, key, keyed.id);
}

void FreedesktopNotifier::forget(const QString& key) {
    auto keyed = m_keyed.find(key);
    if (keyed == m_keyed.end())
        return;
    keyed->id = 0;
    keyed->next.reset();
    ++keyed->generation;
}

void FreedesktopNotifier::send(const QString& summary, const QString& body, const QString& key,
                               uint replacing) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QVariantMap hints;
    // Lets the service find our icon and group our notifications.
    hints.insert(QStringLiteral("desktop-entry"), QGuiApplication::desktopFileName());
    // Services that understand markup read the body as such; a path may hold '&' or '<'.
    call << QStringLiteral("Ferrywick") << replacing << QStringLiteral("ferrywick") << summary
         << body.toHtmlEscaped() << QStringList() << hints << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    const int generation = key.isEmpty() ? 0 : m_keyed[key].generation;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, key, generation](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const auto keyed = m_keyed.find(key);
                if (key.isEmpty() || keyed == m_keyed.end())
                    return;
                keyed->waiting = false;
                const QDBusPendingReply<uint> reply = *finished;
                // An answer for a notification forgotten meanwhile names nothing to update.
                if (reply.isValid() && keyed->generation == generation)
                    keyed->id = reply.value();
                if (auto next = std::exchange(keyed->next, std::nullopt))
                    notify(next->first, next->second, key);
            });
}
