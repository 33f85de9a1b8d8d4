#pragma once

#include <QString>

// One file of a batch upload: the local file and the name it gets in the remote folder.
struct BatchFile {
    QString localPath;
    QString filename;

    bool operator==(const BatchFile&) const = default;
};
