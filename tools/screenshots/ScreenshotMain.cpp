/*
 * Runs the screenshot studio from the command line and exits with 2 for a missing folder argument,
 * 1 for a failed run and 0 for success. The environment is redirected to a temporary home before
 * QApplication exists, so that nothing started later picks up the user's own folders.
 */
#include "ScreenshotStudio.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>

// Usage: ferrywick_screenshots <output folder> [shot name ...]
int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fputs("usage: ferrywick_screenshots <output folder> [shot name ...]\n", stderr);
        return 2;
    }
    QStringList only;
    for (int i = 2; i < argc; ++i)
        only << QString::fromLocal8Bit(argv[i]);
    // Declared before the application and the studio, so the folder is removed only after both are
    // gone.
    QTemporaryDir home;
    if (!ScreenshotStudio::isolateHome(home)) {
        std::fputs("ferrywick_screenshots: cannot create a temporary HOME\n", stderr);
        return 1;
    }
    // QClipboard and the window need the X server; Xvfb provides it (scripts/screenshots.sh).
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ferrywick"));
    QApplication::setQuitOnLastWindowClosed(false);

    ScreenshotStudio studio{QDir(QString::fromLocal8Bit(argv[1])), only};
    const bool ok = studio.run();
    // Printed before the result is checked, so a run that fails halfway still lists the images it
    // saved.
    for (const QString& file : studio.written())
        std::printf("%s\n", qPrintable(file));
    if (!ok) {
        std::fprintf(stderr, "ferrywick_screenshots: %s\n", qPrintable(studio.errorString()));
        return 1;
    }
    return 0;
}
