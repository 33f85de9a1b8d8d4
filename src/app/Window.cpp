// The program with its window: loaded by main.cpp only when no command was given, so that a
// command never maps the libraries of the window (Qt Quick, QML, Widgets and the rest).
#include "AppController.h"
#include "AppState.h"
#include "CommandHandler.h"
#include "DrawnIcon.h"
#include "PasteboardSelection.h"
#include "SingleInstance.h"
#include "WindowEntry.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>

extern "C" Q_DECL_EXPORT int ferrywickRunWindow(int argc, char* argv[]) {
    // Decided before QApplication exists: it may move the whole program to XWayland.
    PasteboardSelection clipboardPath = PasteboardSelection::atStartup();

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ferrywick"));
    QApplication::setApplicationVersion(QStringLiteral(FERRYWICK_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("ferrywick"));
    // Drawn from ferrywick.svg at build time, at the sizes the window manager is offered.
    QApplication::setWindowIcon(DrawnIcon::icon(QStringLiteral(":/ferrywick/resources/ferrywick")));
    // Closing the window hides it while a tray can bring it back; AppController decides.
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
    CommandHandler commands(controller.state());
    instance.setRequestHandler(
        [&commands](InstanceRequest request) { return commands.handle(std::move(request)); });
    // exit() rather than quit(): quit() first offers every window a close, which ours refuses.
    QObject::connect(&controller, &AppController::quitRequested, &app, [] { QCoreApplication::exit(0); });
    controller.launch();
    if (const QString note = clipboardPath.statusSentence(); !note.isEmpty())
        controller.state().setStatus(note, StatusKind::ready);
    return app.exec();
}
