#pragma once

#include <QString>

// Opens a local file in the application the desktop chose for it.
class FileOpener {
public:
    virtual ~FileOpener() = default;

    // False when no application could be started for it.
    virtual bool open(const QString& path) = 0;
};
