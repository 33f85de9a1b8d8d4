#pragma once

#include <QMetaType>
#include <QString>

// The editable fields of one Host entry of ~/.ssh/config, plus its per-host remote folder.
struct SSHConnectionDetails {
    Q_GADGET
    Q_PROPERTY(QString alias MEMBER alias)
    Q_PROPERTY(QString hostName MEMBER hostName)
    Q_PROPERTY(QString user MEMBER user)
    Q_PROPERTY(QString port MEMBER port)
    Q_PROPERTY(QString remoteDir MEMBER remoteDir)

public:
    QString alias;
    QString hostName;
    QString user;
    QString port;
    QString remoteDir;

    bool operator==(const SSHConnectionDetails&) const = default;
};
