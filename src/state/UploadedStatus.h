#pragma once

#include <QString>

// What the status line says after files went up, by what became of their paths.
struct UploadedStatus {
    enum class PathCopy { notWanted, copied, refused };

    // files >= 1; skippedFolders are the dropped folders that were left out.
    static QString sentence(int files, PathCopy copy, int skippedFolders = 0);
};
