#pragma once

#include <QObject>
#include <QString>

// Desktop notifications (the pop-ups of the desktop's notification service).
class DesktopNotifier : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Shows a notification. With a key, it updates in place the last one shown under that key
    // instead of piling a new one on top. Where no service answers, nothing happens.
    virtual void notify(const QString& summary, const QString& body, const QString& key = {}) = 0;
    // The next notification under key is a new one.
    virtual void forget(const QString& key) = 0;
};
