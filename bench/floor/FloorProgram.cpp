// The least a program built like Ferrywick pays: a Qt Quick window with one label and a tray
// icon, the same scene graph backend, hidden rather than closed by its close button. The
// benchmarks measure it beside the real program to tell Qt's share from ours.
#include <QApplication>
#include <QPixmap>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSystemTrayIcon>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") && qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);

    QPixmap dot(22, 22);
    dot.fill(Qt::darkCyan);
    QSystemTrayIcon tray{QIcon(dot)};
    tray.show();

    QQmlApplicationEngine engine;
    engine.loadData(R"(
        import QtQuick
        import QtQuick.Controls
        Window {
            title: "Ferrywick floor"
            width: 640; height: 640
            visible: true
            color: "#1c1c1e"
            onClosing: (close) => { close.accepted = false; visible = false }
            onVisibleChanged: if (!visible) releaseResources()
            Label { anchors.centerIn: parent; text: "Paste mode"; color: "white" }
        }
    )");
    return engine.rootObjects().isEmpty() ? 1 : app.exec();
}
