#include "AppController.h"
#include "AppState.h"
#include "PasteboardSelection.h"
#include "SingleInstance.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fputs("Ferrywick needs a graphical session (no DISPLAY or WAYLAND_DISPLAY is set).\n", stderr);
        return 1;
    }
    // Decided before QApplication exists: it may move the whole program to XWayland.
    PasteboardSelection clipboardPath = PasteboardSelection::atStartup();

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ferrywick"));
    QApplication::setApplicationVersion(QStringLiteral(FERRYWICK_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("ferrywick"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/ferrywick/resources/ferrywick.svg")));
    // The tray keeps the program alive with its window closed.
    QApplication::setQuitOnLastWindowClosed(false);

    SingleInstance instance;
    const SingleInstance::Role role = instance.claim();
    if (role == SingleInstance::Role::secondary)
        return 0;
    if (role == SingleInstance::Role::alone)
        std::fprintf(stderr, "Ferrywick: running without the single-instance guard: %s\n",
                     qPrintable(instance.errorString()));

    AppController::Parts parts = AppController::systemParts();
    parts.pasteboard = clipboardPath.createPasteboard();
    AppController controller(std::move(parts));
    QObject::connect(&instance, &SingleInstance::activationRequested, &controller,
                     &AppController::showMainWindow);
    controller.launch();
    if (const QString note = clipboardPath.statusSentence(); !note.isEmpty())
        controller.state().setStatus(note, StatusKind::ready);
    return app.exec();
}
