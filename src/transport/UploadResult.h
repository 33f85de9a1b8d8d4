/*
 * A remote path and a file name, equal only when both match.
 */
#pragma once

#include <QString>

struct UploadResult {
    QString remotePath;
    QString filename;

    bool operator==(const UploadResult&) const = default;
};
