#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

int runMenuBarIconTest(int argc, char** argv);
int runMenuBarContentTest(int argc, char** argv);
int runAppControllerTest(int argc, char** argv);

// The shell's unit tests share one program; each class reports on its own. A first
// argument "Class::function" runs that function of that class only.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Images that fail here wait in an outbox of this run, never in the user's own.
    QTemporaryDir state;
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    // The settings' defaults read the desktop's folder names: those of this run, not the user's.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const QByteArray only =
        argc > 1 && QByteArray(argv[1]).contains("::") ? QByteArray(argv[1]) : QByteArray();
    const auto wanted = [&](const char* name) {
        return only.isEmpty() || only.startsWith(QByteArray(name) + "::");
    };
    // QtTest itself takes the bare function name.
    QByteArray function = only.mid(only.indexOf("::") + 2);
    if (!only.isEmpty())
        argv[1] = function.data();
    int failures = 0;
    if (wanted("MenuBarIconTest"))
        failures += runMenuBarIconTest(argc, argv);
    if (wanted("MenuBarContentTest"))
        failures += runMenuBarContentTest(argc, argv);
    if (wanted("AppControllerTest"))
        failures += runAppControllerTest(argc, argv);
    return failures;
}
