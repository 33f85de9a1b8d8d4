#include <QApplication>
#include <QGuiApplication>
#include <QQuickWindow>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fputs("Ferrywick needs a graphical session (no DISPLAY or WAYLAND_DISPLAY is set).\n", stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ferrywick"));
    QQuickWindow window;
    window.setTitle(QStringLiteral("Ferrywick"));
    window.resize(640, 640);
    window.show();
    return app.exec();
}
