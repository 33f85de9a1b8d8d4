#pragma once

#include <QString>

// A prepared file on its way to the server, and what is needed to send it again.
struct PendingUpload {
    QString localPath;
    QString displayName;
    QString filename;       // the remote name asked for; a clash adds a number
    bool temporary = false; // our own copy of a clipboard image, removed once uploaded
    bool retryable = false; // kept after a failure, so that it can be sent again

    bool operator==(const PendingUpload&) const = default;
};
