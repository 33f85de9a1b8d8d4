#include "AppController.h"
#include "AppState.h"
#include "CommandClient.h"
#include "CommandHandler.h"
#include "CommandLine.h"
#include "PasteboardSelection.h"
#include "SingleInstance.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>

namespace {

// A command talks to the running instance and needs no display.
int runCommand(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ferrywick"));
    QCoreApplication::setApplicationVersion(QStringLiteral(FERRYWICK_VERSION));
    const CommandLine commandLine = CommandLine::parse(QCoreApplication::arguments());
    switch (commandLine.action) {
    case CommandLine::Action::help:
        std::fputs(commandLine.helpText.toUtf8().constData(), stdout);
        return 0;
    case CommandLine::Action::version:
        std::printf("ferrywick %s\n", FERRYWICK_VERSION);
        return 0;
    case CommandLine::Action::usageError:
        std::fprintf(stderr, "ferrywick: %s\nTry 'ferrywick --help'.\n", qPrintable(commandLine.error));
        return 2;
    case CommandLine::Action::launch:
    case CommandLine::Action::command:
        break;
    }
    CommandClient client(SingleInstance::defaultSocketPath(), QCoreApplication::applicationFilePath());
    return client.run(commandLine);
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc > 1)
        return runCommand(argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fputs("Ferrywick needs a graphical session (no DISPLAY or WAYLAND_DISPLAY is set).\n", stderr);
        return 1;
    }
    // A second launch only asks the running one to show its window; done before anything of
    // Qt's application exists, it never connects to the display.
    if (SingleInstance::askRunningToShow(SingleInstance::defaultSocketPath()))
        return 0;
    // Decided before QApplication exists: it may move the whole program to XWayland.
    PasteboardSelection clipboardPath = PasteboardSelection::atStartup();

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ferrywick"));
    QApplication::setApplicationVersion(QStringLiteral(FERRYWICK_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("ferrywick"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/ferrywick/resources/ferrywick.svg")));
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
