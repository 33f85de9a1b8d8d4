/*
 * Runs four test suites in one process, with HOME moved to a temporary folder, and returns the sum
 * of their results as the exit code.
 */
#include <QCoreApplication>
#include <QTemporaryDir>

int runSSHConfigHostsTest(int argc, char** argv);
int runSSHConfigEditorTest(int argc, char** argv);
int runSSHConfigFuzzTest(int argc, char** argv);
int runBashCompletionTest(int argc, char** argv);

int main(int argc, char** argv) {
    // Set before anything reads HOME, so no test can reach the real ~/.ssh.
    QTemporaryDir home;
    // Without that folder HOME would keep its real value, so no suite starts.
    if (!home.isValid())
        return 1;
    qputenv("HOME", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    int failures = 0;
    failures += runSSHConfigHostsTest(argc, argv);
    failures += runSSHConfigEditorTest(argc, argv);
    failures += runSSHConfigFuzzTest(argc, argv);
    failures += runBashCompletionTest(argc, argv);
    return failures;
}
