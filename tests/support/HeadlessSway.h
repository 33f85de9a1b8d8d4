#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A real Wayland compositor for tests: sway on its headless backend with a software renderer,
// in a private XDG_RUNTIME_DIR. It offers the clipboard-manager protocol (wlr flavour), so
// wl-copy / wl-paste and our own client work against it without any window.
class HeadlessSway {
public:
    HeadlessSway() = default;
    ~HeadlessSway();
    HeadlessSway(const HeadlessSway&) = delete;
    HeadlessSway& operator=(const HeadlessSway&) = delete;

    // Starts sway and waits until its socket accepts clients. False, with errorString(), when
    // sway cannot run on this machine.
    bool start();
    void stop();
    // Stops and starts again in the same folder: clients find it at the same socket path.
    bool restart();
    bool isRunning() const;
    QString errorString() const { return m_error; }

    // The socket's name, as WAYLAND_DISPLAY holds it (e.g. "wayland-1").
    QString waylandDisplay() const { return m_socketName; }
    // The socket's absolute path: a display name that works without XDG_RUNTIME_DIR.
    QString socketPath() const;
    QString runtimeDir() const;
    // This process's environment pointed at the compositor, for the programs tests start.
    QProcessEnvironment environment() const;

private:
    bool launch(const QString& sway);
    QString findSocket() const;
    QString logTail() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    QProcess m_process;
    QString m_socketName;
    QString m_error;
};
