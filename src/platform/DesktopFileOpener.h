#pragma once

#include "FileOpener.h"

// The desktop's own handler for the file's type (xdg-open and its portals, through Qt).
class DesktopFileOpener final : public FileOpener {
public:
    bool open(const QString& path) override;
};
