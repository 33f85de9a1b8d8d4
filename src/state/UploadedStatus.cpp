#include "UploadedStatus.h"

QString UploadedStatus::sentence(int files, PathCopy copy, int skippedFolders) {
    QString text;
    // A clipboard that did not take the path must not be claimed: the path stays in the window.
    if (files == 1) {
        switch (copy) {
        case PathCopy::copied:
            text = QStringLiteral("Uploaded and copied remote path.");
            break;
        case PathCopy::refused:
            text = QStringLiteral("Uploaded. Copy the path from the window.");
            break;
        case PathCopy::notWanted:
            text = QStringLiteral("Uploaded.");
            break;
        }
    } else {
        switch (copy) {
        case PathCopy::copied:
            text = QStringLiteral("Uploaded %1 files and copied their paths.").arg(files);
            break;
        case PathCopy::refused:
            text = QStringLiteral("Uploaded %1 files. Copy the paths from the window.").arg(files);
            break;
        case PathCopy::notWanted:
            text = QStringLiteral("Uploaded %1 files.").arg(files);
            break;
        }
    }
    if (skippedFolders > 0)
        text +=
            QStringLiteral(" Skipped %1 folder%2.").arg(skippedFolders).arg(skippedFolders == 1 ? "" : "s");
    return text;
}
