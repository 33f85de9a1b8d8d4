#pragma once

#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class AppController;
class AppState;
class FakePasteboard;
class SshServer;

// Puts the real main window, backed by a loopback SSH server, into each page and
// state a user meets, and saves each as a PNG file. Everything it touches lives in
// a temporary HOME; the clipboard is an in-memory one so the desktop's is left alone.
class ScreenshotStudio {
public:
    // With `only` not empty, just the shots of those names are written (the window still
    // goes through every state, since each builds on the one before).
    explicit ScreenshotStudio(QDir outputDir, QStringList only = {});
    ~ScreenshotStudio();
    ScreenshotStudio(const ScreenshotStudio&) = delete;
    ScreenshotStudio& operator=(const ScreenshotStudio&) = delete;

    // Points HOME and the XDG folders at a fresh temporary folder; call before QApplication exists.
    static bool isolateHome(const QTemporaryDir& home);

    // Takes every shot in turn; false with errorString() set at the first failure.
    bool run();
    QString errorString() const { return m_error; }
    QStringList written() const { return m_written; }

private:
    bool setUp();
    bool shootPastePage();
    bool shootUploads();
    bool shootErrorStatus();
    bool shootHosts();
    bool shootSettingsAndFeedback();

    bool writeSshConfig(const QStringList& extraHosts);
    bool writeUploadFiles(const QStringList& names, QStringList* paths);
    bool waitFor(const std::function<bool()>& condition, const QString& what, int timeoutMs = 30000);
    // Lets the window's animations (panel slide, palette fade) come to rest.
    void settle();
    bool shoot(const QString& name);
    AppState& state();

    // Presses a button of the window found by its object name, as a click would.
    bool press(const QString& objectName);

    QDir m_outputDir;
    QStringList m_only;
    QTemporaryDir m_workDir;
    QString m_gatePath;
    std::unique_ptr<SshServer> m_server;
    std::unique_ptr<AppController> m_controller;
    QStringList m_written;
    QString m_error;
};
