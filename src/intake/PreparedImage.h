#pragma once

#include <QString>

// The file the upload pipeline sends, and the name shown while it goes.
struct PreparedImage {
    QString localPath;
    QString displayName;

    bool operator==(const PreparedImage&) const = default;
};
