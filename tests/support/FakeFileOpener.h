#pragma once

#include "FileOpener.h"

#include <QStringList>

// Records the files it was asked to open; `fails` makes every open fail.
class FakeFileOpener final : public FileOpener {
public:
    bool open(const QString& path) override {
        opened.append(path);
        return !fails;
    }

    QStringList opened;
    bool fails = false;
};
