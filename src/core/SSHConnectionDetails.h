#pragma once

#include <QString>

// The editable fields of one Host entry of ~/.ssh/config, plus its per-host remote folder.
struct SSHConnectionDetails {
    QString alias;
    QString hostName;
    QString user;
    QString port;
    QString remoteDir;

    bool operator==(const SSHConnectionDetails&) const = default;
};
