/*
 * Sends notifications through FreedesktopNotifier over a private session bus to a service object
 * that records what arrives, and compares the records with what was asked. Bus and service are
 * made anew before each test, so ids start over every time. The service lives in the test's own
 * thread, so a call is recorded once the event loop runs, which is why the tests wait with QTRY
 * macros before they look at the records.
 */
#include "FreedesktopNotifier.h"
#include "PrivateSessionBus.h"

#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QTest>

// The notification service as a desktop runs it, reduced to recording what it is asked.
class RecordingNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Call {
        QString appName;
        uint replacesId;
        QString summary;
        QString body;
        QVariantMap hints;
    };
    QList<Call> calls;

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& /*icon*/, const QString& summary,
                const QString& body, const QStringList& /*actions*/, const QVariantMap& hints,
                int /*timeout*/) {
        calls.append({appName, replacesId, summary, body, hints});
        // A replacing call keeps the id it names, a new one takes the next. With the counter at 40
        // the first new notification gets 41, the number the tests below expect.
        return replacesId ? replacesId : ++m_lastId;
    }

private:
    uint m_lastId = 40;
};

class NotificationsTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_bus = std::make_unique<PrivateSessionBus>();
        QVERIFY2(m_bus->start(), qPrintable(m_bus->errorString()));
        m_service = std::make_unique<RecordingNotificationService>();
        QDBusConnection serviceSide = m_bus->connect(QStringLiteral("service"));
        // The object goes up before the name is claimed, so whoever sees the name can already call
        // Notify. The interface name comes from the class info above.
        QVERIFY(serviceSide.registerObject(QStringLiteral("/org/freedesktop/Notifications"), m_service.get(),
                                           QDBusConnection::ExportAllSlots));
        QVERIFY(serviceSide.registerService(QStringLiteral("org.freedesktop.Notifications")));
    }

    void cleanup() {
        // The service object goes first, while the bus it is registered on still runs. After a
        // test that has already dropped it, this does nothing.
        m_service.reset();
        m_bus.reset();
    }

    void plainNotification() {
        FreedesktopNotifier notifier(m_bus->connect(QStringLiteral("client")));
        // The body carries an ampersand and angle brackets because the service reads bodies as
        // markup; they must arrive as entities.
        notifier.notify(QStringLiteral("Upload failed"), QStringLiteral("Could not reach a&b <host>."));
        QTRY_COMPARE(m_service->calls.size(), 1);
        const auto& call = m_service->calls.first();
        QCOMPARE(call.appName, QStringLiteral("Ferrywick"));
        // Zero means that no earlier notification is replaced.
        QCOMPARE(call.replacesId, 0u);
        QCOMPARE(call.summary, QStringLiteral("Upload failed"));
        QCOMPARE(call.body, QStringLiteral("Could not reach a&amp;b &lt;host&gt;."));
        QCOMPARE(call.hints.value(QStringLiteral("desktop-entry")).toString(),
                 QGuiApplication::desktopFileName());
    }

    // Notifications under one key update the first in place, also when they come faster than
    // the service answers; after forget() a new one starts.
    void keyedNotificationsReplaceEachOther() {
        FreedesktopNotifier notifier(m_bus->connect(QStringLiteral("client")));
        const QString key = QStringLiteral("failure");
        notifier.notify(QStringLiteral("Upload failed"), QStringLiteral("one"), key);
        notifier.notify(QStringLiteral("Upload failed"), QStringLiteral("two"), key);
        notifier.notify(QStringLiteral("Upload failed"), QStringLiteral("three"), key);
        // Three requests make two calls. The first leaves at once; no answer can come before the
        // event loop runs, so "two" waits and is overtaken by "three", which then goes out with
        // the answered id 41.
        QTRY_COMPARE(m_service->calls.size(), 2);
        QCOMPARE(m_service->calls.at(0).replacesId, 0u);
        QCOMPARE(m_service->calls.at(1).replacesId, 41u);
        QCOMPARE(m_service->calls.at(1).body, QStringLiteral("three"));

        notifier.notify(QStringLiteral("Upload failed"), QStringLiteral("four"), key);
        QTRY_COMPARE(m_service->calls.size(), 3);
        // The id outlives the burst: a later request under the same key still updates 41.
        QCOMPARE(m_service->calls.at(2).replacesId, 41u);

        notifier.forget(key);
        notifier.notify(QStringLiteral("Upload failed"), QStringLiteral("five"), key);
        QTRY_COMPARE(m_service->calls.size(), 4);
        // Without the remembered id the request counts as new again, so it asks to replace
        // nothing.
        QCOMPARE(m_service->calls.at(3).replacesId, 0u);
    }

    // No service on the bus, or no bus at all: nothing is shown and nothing breaks.
    void withoutAServiceNothingHappens() {
        m_service.reset();
        QDBusConnection client = m_bus->connect(QStringLiteral("client"));
        // Closing the connection makes the bus give up the service name. The client learns of that
        // later, hence the wait that follows.
        QDBusConnection::disconnectFromBus(QStringLiteral("service"));
        QTRY_VERIFY(
            !client.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications")));
        FreedesktopNotifier notifier(client);
        notifier.notify(QStringLiteral("Upload failed"), QStringLiteral("one"), QStringLiteral("failure"));
        notifier.notify(QStringLiteral("Upload failed"), QStringLiteral("two"), QStringLiteral("failure"));
        // The second waits for the first's answer; the error reply must release it.
        QTRY_VERIFY(notifier.findChildren<QObject*>().isEmpty());

        // A connection name that was never set up yields an unconnected QDBusConnection.
        FreedesktopNotifier unconnected(QDBusConnection(QStringLiteral("no such connection")));
        unconnected.notify(QStringLiteral("Upload failed"), QStringLiteral("three"));
        // Checked without waiting: with no bus there is no answer to come, so no child object may
        // be left pending even for a moment.
        QVERIFY(unconnected.findChildren<QObject*>().isEmpty());
    }

private:
    std::unique_ptr<PrivateSessionBus> m_bus;
    std::unique_ptr<RecordingNotificationService> m_service;
};

QTEST_MAIN(NotificationsTest)
#include "NotificationsTest.moc"
