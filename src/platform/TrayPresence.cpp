/*
 * Picks one of two tray mechanisms at construction and follows only that one for the life of the
 * object. If a StatusNotifier host is registered, the watcher's bus name decides availability;
 * otherwise an XembedTrayWatch does, if there is one. Notices from either side end in update(),
 * which compares the fresh answer with the stored one and signals only a difference.
 */
#include "TrayPresence.h"

#include "XembedTrayWatch.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

// The question Qt asks before it makes its first tray icon.
bool statusNotifierHostRegistered(const QDBusConnection& bus) {
    // The property call below goes out only to a watcher that is already on the bus.
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(watcherService).value())
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        watcherService, QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << watcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusMessage reply = bus.call(get);
    // An error reply counts as no host. Properties.Get wraps its result in a variant, hence the
    // QDBusVariant step.
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

} // namespace

TrayPresence::TrayPresence(QObject* parent)
    : QObject(parent) {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    // Watching before asking: a watcher that leaves in between is not missed.
    m_watcher = new QDBusServiceWatcher(
        watcherService, bus,
        QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration, this);
    m_statusNotifier = statusNotifierHostRegistered(bus);
    if (m_statusNotifier) {
        m_watcherPresent = true;
        connect(m_watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] {
            m_watcherPresent = true;
            update();
        });
        connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
            m_watcherPresent = false;
            update();
        });
    } else {
        delete m_watcher;
        m_watcher = nullptr;
        // Without an XEmbed watch either, isAvailable() stays false for good.
        m_xembed = XembedTrayWatch::forApplication();
        if (m_xembed)
            connect(m_xembed.get(), &XembedTrayWatch::trayPresenceChanged, this, &TrayPresence::update);
    }
    // Set directly and not through update(), so the starting state is no change and emits nothing.
    m_available = isAvailable();
}

// Defined here because unique_ptr needs the complete XembedTrayWatch type to delete it.
TrayPresence::~TrayPresence() = default;

bool TrayPresence::isAvailable() const {
    if (m_statusNotifier)
        return m_watcherPresent;
    return m_xembed && m_xembed->isTrayPresent();
}

void TrayPresence::update() {
    const bool available = isAvailable();
    if (available == m_available)
        return;
    // Stored before the signal, so an update() set off by a slot compares against the new state.
    m_available = available;
    emit availabilityChanged();
}
