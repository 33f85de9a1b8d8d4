/*
 * Runs an AppController on fake parts, so that a shell test can play the clipboard, the tray and
 * the ssh programs. launch() builds the parts, passes their ownership to the controller and starts
 * it; the raw pointers kept here let the test reach the fakes afterwards. Options have to be set
 * before launch(), and the accessors work only after it.
 */
#pragma once

#include "AppController.h"
#include "ShellFixture.h"
#include "SshServer.h"

#include <QQuickWindow>
#include <QSystemTrayIcon>
#include <QtTest>

// Keeps what was asked for, in order of arrival. forget() notes the key and leaves the matching
// entry in calls.
struct RecordingNotifier final : DesktopNotifier {
    struct Call {
        QString summary, body, key;
        bool operator==(const Call&) const = default;
    };
    void notify(const QString& summary, const QString& body, const QString& key) override {
        calls.append({summary, body, key});
    }
    void forget(const QString& key) override { forgotten.append(key); }
    QList<Call> calls;
    QStringList forgotten;
};

// An AppController on the test's fakes, its window from the test's own QML, its tray answers
// played by the test unless `desktopTray` asks for the desktop's.
struct ControllerUnderTest {
    QTemporaryDir dir;
    FakePasteboard* pasteboard = nullptr;
    int checkingShown = 0;
    // Read again at each query, so a test can flip it after launch() and then call trayChanged to
    // report the change.
    bool trayPresent = true;
    // Empty until the controller registers its callback, and it stays empty with desktopTray.
    std::function<void()> trayChanged;
    bool desktopTray = false;
    // Has an effect only with a server: without one launch() saves no settings.
    bool showNotifications = false;
    // launch() returns once the tray is up, which comes after the window's first frame.
    bool waitForTray = true;
    RecordingNotifier* notifier = nullptr;
    // Declared last and so destroyed first, while the members its callbacks reach by address still
    // exist.
    std::unique_ptr<AppController> controller;

    // Without a server the ssh programs fail at once.
    void launch(const QString& qmlFile, SshServer* server = nullptr) {
        AppController::Parts parts;
        auto preferences = std::make_unique<MemoryPreferencesStore>();
        auto fakePasteboard = std::make_unique<FakePasteboard>();
        // Taken before the move below; the object then belongs to the controller's parts.
        pasteboard = fakePasteboard.get();
        if (server) {
            Settings settings = Settings::defaults();
            settings.host = server->hostAlias();
            settings.showNotifications = showNotifications;
            settings.save(*preferences);
            parts.uploader = std::make_unique<SSHUploader>(server->sshWrapper(), server->scpWrapper());
            parts.sshConfigPath = server->configPath();
        } else {
            QVERIFY(writeSshConfig(dir.filePath("ssh_config"), {"alpha"}));
            parts.uploader =
                std::make_unique<SSHUploader>(QStringLiteral("/bin/false"), QStringLiteral("/bin/false"));
            parts.sshConfigPath = dir.filePath("ssh_config");
        }
        parts.preferences = std::move(preferences);
        parts.pasteboard = std::move(fakePasteboard);
        parts.loginItems = std::make_unique<FakeLoginItemService>();
        int* shown = &checkingShown;
        parts.makeUpdater = [shown](PreferencesStore& store) {
            return makeQuietUpdater(store, QUrl(QStringLiteral("http://127.0.0.1:9/feed.json")), shown);
        };
        parts.mainQml = QUrl::fromLocalFile(QStringLiteral(SHELL_TEST_DATA_DIR "/") + qmlFile);
        if (!desktopTray) {
            parts.trayAvailable = [this] {
                return trayPresent;
            };
            parts.watchTray = [this](std::function<void()> changed) {
                trayChanged = std::move(changed);
            };
        }
        auto recording = std::make_unique<RecordingNotifier>();
        notifier = recording.get();
        parts.notifier = std::move(recording);
        controller = std::make_unique<AppController>(std::move(parts));
        controller->launch();
        // A test that needs the tray checks for it itself.
        if (waitForTray)
            (void)QTest::qWaitFor([this] { return controller->trayIcon() != nullptr; }, 10000);
    }

    QQuickWindow* window() const { return controller->mainWindow(); }
    // Needs a tray icon to exist. The ratio of 1.0 keeps the image within 18 by 18 pixels on a
    // scaled screen too.
    QImage trayPixels() const { return controller->trayIcon()->icon().pixmap(QSize(18, 18), 1.0).toImage(); }
};
