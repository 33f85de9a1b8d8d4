#pragma once

#include <QDBusArgument>
#include <QDBusMessage>
#include <QImage>
#include <QObject>
#include <QStringList>
#include <QtEndian>

// The largest image of an IconPixmap property (a(iiay), ARGB32 in network byte order).
inline QImage largestPixmap(const QDBusArgument& argument) {
    QImage largest;
    argument.beginArray();
    while (!argument.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray bytes;
        argument.beginStructure();
        argument >> width >> height >> bytes;
        argument.endStructure();
        if (width <= largest.width() || bytes.size() != width * height * 4)
            continue;
        QImage image(width, height, QImage::Format_ARGB32);
        for (int y = 0; y < height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x)
                line[x] = qFromBigEndian<quint32>(bytes.constData() + (y * width + x) * 4);
        }
        largest = image;
    }
    argument.endArray();
    return largest;
}

// A panel that speaks StatusNotifierItem (KDE, GNOME's AppIndicator extension, waybar), played
// by the tests on a private session bus: the watcher the item registers with.
class StatusNotifierWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    QStringList registeredItems() const { return m_items; }
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    // The item's bus name and object path, once registered.
    QString itemService;
    QString itemPath;

public slots:
    void RegisterStatusNotifierItem(const QString& serviceOrPath, const QDBusMessage& message) {
        // Some items register a path on their own connection, others a bus name.
        if (serviceOrPath.startsWith(QLatin1Char('/'))) {
            itemService = message.service();
            itemPath = serviceOrPath;
        } else {
            itemService = serviceOrPath;
            itemPath = QStringLiteral("/StatusNotifierItem");
        }
        m_items.append(itemService + itemPath);
        emit StatusNotifierItemRegistered(itemService + itemPath);
    }
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierItemRegistered(const QString& item);
    void StatusNotifierItemUnregistered(const QString& item);
    void StatusNotifierHostRegistered();

private:
    QStringList m_items;
};
