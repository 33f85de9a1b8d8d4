// The program's entry. A command (any argument) is carried out here with Qt Core alone; the
// window and everything it needs is a module of its own, loaded only to run it.
#include "CommandClient.h"
#include "CommandLine.h"
#include "SingleInstance.h"
#include "WindowEntry.h"

#include <QCoreApplication>

#include <cstdio>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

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

// Beside the program in the build, in its library folder once installed.
std::string windowModulePath() {
    std::string program(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", program.data(), program.size() - 1);
    if (length <= 0)
        return {};
    program.resize(size_t(length));
    const std::string folder = program.substr(0, program.rfind('/') + 1);
    const std::string beside = folder + FERRYWICK_WINDOW_MODULE;
    if (::access(beside.c_str(), R_OK) == 0)
        return beside;
    return folder + FERRYWICK_WINDOW_MODULE_FROM_BINDIR "/" FERRYWICK_WINDOW_MODULE;
}

int runWindow(int argc, char* argv[]) {
    const std::string path = windowModulePath();
    void* module = path.empty() ? nullptr : ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    const auto run = module ? reinterpret_cast<RunWindow>(::dlsym(module, "ferrywickRunWindow")) : nullptr;
    if (!run) {
        const char* error = ::dlerror();
        std::fprintf(stderr, "Ferrywick cannot load its window %s: %s\n", path.c_str(),
                     error ? error : "the program's own path is unknown");
        return 1;
    }
    // Never unloaded: the module's objects live until the process ends.
    return run(argc, argv);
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
    // Qt's application exists, it never connects to the display or loads the window.
    if (SingleInstance::askRunningToShow(SingleInstance::defaultSocketPath()))
        return 0;
    return runWindow(argc, argv);
}
