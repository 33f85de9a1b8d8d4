#include <QApplication>

int runMenuBarIconTest(int argc, char** argv);
int runMenuBarContentTest(int argc, char** argv);
int runAppControllerTest(int argc, char** argv);

// The shell's unit tests share one program; each class reports on its own.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int failures = 0;
    failures += runMenuBarIconTest(argc, argv);
    failures += runMenuBarContentTest(argc, argv);
    failures += runAppControllerTest(argc, argv);
    return failures;
}
