#include <QGuiApplication>

int runImageSourceTest(int argc, char** argv);
int runClipboardWatcherTest(int argc, char** argv);
int runScreenshotWatcherTest(int argc, char** argv);

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    int failures = 0;
    failures += runImageSourceTest(argc, argv);
    failures += runClipboardWatcherTest(argc, argv);
    failures += runScreenshotWatcherTest(argc, argv);
    return failures;
}
