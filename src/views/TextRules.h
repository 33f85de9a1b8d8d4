#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The text rules the views share with the rest of the program, offered to QML.
class TextRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // A remote path as lists show it: its last component without "screenshot-".
    Q_INVOKABLE QString compactFilename(const QString& remotePath) const;
    // The address in a message that may be offered as a link, or "" when there is none: only
    // Tailscale's sign-in page, as every message with an address comes from a server.
    Q_INVOKABLE QString firstURL(const QString& message) const;
    // The message without that address, for showing the address on a line of its own.
    Q_INVOKABLE QString withoutURL(const QString& message) const;
};
