/*
 * Turns paste mode on and off, moves it from one SSH host to another and runs the connection tests
 * behind both. The state changes at once, then a coroutine tests a copy of the settings and goes
 * on after the wait only if the object still lives. turnOn and switchHost also compare
 * m_connectGeneration, which setOn and selectHost raise, so a late answer cannot undo a newer
 * choice. When their test passes, catchUp sends what waited for that host. The watchers are
 * replaced together, and noteWatchedFolder announces a changed screenshot folder.
 */
#include "AppState.h"

#include "ClipboardWatcher.h"
#include "LocalFolders.h"
#include "SSHUploader.h"
#include "ScreenshotWatcher.h"

#include <QPointer>

namespace {

const QString onMessage = QStringLiteral("On. Copy a screenshot, then paste the remote path.");

} // namespace

void AppState::setOn(bool on) {
    if (on) {
        if (m_isOn || m_isConnecting)
            return;
        const QString host = m_settings.host.trimmed();
        if (host.isEmpty()) {
            setStatus(QStringLiteral("Pick an SSH host first."), StatusKind::error);
            return;
        }
        // The screenshot folder stays as the user set it: it is watched beside the clipboard.
        Settings forced = m_settings;
        // Turning on forces both the clipboard watch and the copying of the path, and saves them.
        // m_isOn is still false here, so setSettings starts no watcher yet.
        forced.monitorClipboard = true;
        setSettings(forced);
        forced.autoCopyPath = true;
        setSettings(forced);

        // Raised before turnOn(), which runs at once up to its first wait and takes this number
        // and the settings just stored as its own.
        ++m_connectGeneration;
        setIsConnecting(true);
        setStatus(QStringLiteral("Connecting to %1...").arg(host), StatusKind::working);
        turnOn();
        return;
    }

    // A test still running for an earlier decision must not turn paste mode back on.
    ++m_connectGeneration;
    setIsConnecting(false);
    assignIsOn(false);
    setLastUpload(std::nullopt);
    closeMaster(m_settings);
}

// Example: setOn(true) raises the generation from 4 to 5 and the test starts with 5. If
// setOn(false) makes it 6 during the wait, the answer is dropped without touching the state.
QCoro::Task<> AppState::turnOn() {
    const quint64 generation = m_connectGeneration;
    const Settings copy = m_settings;
    QPointer<AppState> self(this);
    // Holds the uploader through the wait even if this object goes away meanwhile.
    const std::shared_ptr<SSHUploader> uploader = m_uploader;
    const Outcome result = co_await uploader->testConnection(copy);
    if (!self || generation != m_connectGeneration)
        co_return;
    setIsConnecting(false);
    setTestResult(result);
    if (result.ok) {
        assignIsOn(true);
        catchUp(copy.host.trimmed(), false);
    } else {
        assignIsOn(false);
        setStatus(result.message, StatusKind::error);
    }
}

// m_isOn stays true during a switch, and m_isConnecting then keeps setSettings from starting
// watchers before the new host has passed its test. With paste mode off, only the readiness of the
// host is checked.
void AppState::selectHost(const QString& hostText) {
    const QString previous = m_settings.host.trimmed();
    const bool wasOn = m_isOn;
    ++m_connectGeneration;
    setIsConnecting(false);
    if (wasOn)
        stopWatchers();
    // Must come before the new host is stored, since m_settings still describes the old connection
    // here.
    if (!previous.isEmpty() && previous != hostText.trimmed())
        closeMaster(m_settings);

    Settings updated = m_settings;
    updated.host = hostText;
    // m_isOn may be true while m_isConnecting is false at this point, so a plain setSettings would
    // start the watchers that were just stopped.
    setSettingsSuppressingRestart(updated);
    setLastUpload(std::nullopt);

    if (!hostText.isEmpty()) {
        setTestResult(Outcome());
        if (wasOn) {
            setIsConnecting(true);
            setStatus(QStringLiteral("Switching to %1...").arg(hostText), StatusKind::working);
            switchHost();
        } else {
            setStatus(QStringLiteral("Ready for %1.").arg(hostText), StatusKind::ready);
            silentlyCheckHost(hostText);
        }
        return;
    }

    if (wasOn)
        assignIsOn(false);
    setTestResult(Outcome());
    setStatus(QStringLiteral("Pick an SSH host first."), StatusKind::ready);
}

// A failed test turns paste mode off; it does not go back to the previous host.
QCoro::Task<> AppState::switchHost() {
    const quint64 generation = m_connectGeneration;
    const Settings copy = m_settings;
    QPointer<AppState> self(this);
    const std::shared_ptr<SSHUploader> uploader = m_uploader;
    const Outcome result = co_await uploader->testConnection(copy);
    if (!self)
        co_return;
    // The readiness of the tested host is a fact even when the user moved on.
    setReadiness(copy.host.trimmed(), ReadinessStatus::of(result));
    // Example: on moving from a to b and quickly on to c, b's answer still records b's readiness,
    // but the watchers and the status are left to c's test.
    if (generation != m_connectGeneration)
        co_return;
    setIsConnecting(false);
    setTestResult(result);
    if (result.ok) {
        startWatchers();
        // Only what waited for this host: images meant for the one before stay where they are.
        catchUp(copy.host.trimmed(), false);
    } else {
        assignIsOn(false);
        setStatus(result.message, StatusKind::error);
    }
}

void AppState::silentlyCheckHost(const QString& hostText) {
    const QString host = hostText.trimmed();
    if (host.isEmpty())
        return;
    setReadiness(host, ReadinessStatus::checking());
    checkHost(host);
}

// Takes the host by value, because the caller's string is gone when the answer comes. Only the
// readiness filed under that host is written, so no generation has to be compared.
QCoro::Task<> AppState::checkHost(QString host) {
    Settings copy = m_settings;
    copy.host = host;
    QPointer<AppState> self(this);
    const std::shared_ptr<SSHUploader> uploader = m_uploader;
    const Outcome result = co_await uploader->testConnection(copy);
    if (self)
        setReadiness(host, ReadinessStatus::of(result));
}

void AppState::testConnection() {
    setIsTestingConnection(true);
    setTestResult(Outcome::failure(QStringLiteral("Testing...")));
    setStatus(QStringLiteral("Testing SSH connection..."), StatusKind::working);
    runConnectionTest();
}

QCoro::Task<> AppState::runConnectionTest() {
    const Settings copy = m_settings;
    QPointer<AppState> self(this);
    const std::shared_ptr<SSHUploader> uploader = m_uploader;
    const Outcome result = co_await uploader->testConnection(copy);
    if (!self)
        co_return;
    setIsTestingConnection(false);
    setTestResult(result);
    setStatus(result.message, result.ok ? StatusKind::success : StatusKind::error);
    setReadiness(copy.host.trimmed(), ReadinessStatus::of(result));
    if (result.ok && m_isOn)
        catchUp(copy.host.trimmed(), false);
}

// Takes the settings by value, because callers may change m_settings right after the call. No
// member is touched after the wait, so no QPointer is needed.
QCoro::Task<> AppState::closeMaster(Settings settings) {
    const std::shared_ptr<SSHUploader> uploader = m_uploader;
    co_await uploader->closeMaster(settings);
}

// With keepRunning, a watcher that still fits is moved out of its member, so dropWatchers finds
// nothing there to stop, and is then moved back. Example: with /a watched, a change to another
// field keeps the screenshot watcher, while a change to /b stops it and starts a new one.
void AppState::startWatchers(ClipboardWatch clipboard) {
    std::unique_ptr<ClipboardWatcher> running;
    if (clipboard == ClipboardWatch::keepRunning && m_settings.monitorClipboard)
        running = std::move(m_clipboardWatcher);
    // A screenshot still being waited for must not be forgotten because some other field
    // changed; only another folder makes a new watcher.
    const QString screenshotFolder =
        m_settings.monitorScreenshots ? LocalFolders::resolved(m_settings.screenshotFolder) : QString();
    std::unique_ptr<ScreenshotWatcher> watching;
    if (clipboard == ClipboardWatch::keepRunning && !screenshotFolder.isEmpty() && m_screenshotWatcher &&
        m_screenshotWatcher->folder() == screenshotFolder)
        watching = std::move(m_screenshotWatcher);
    dropWatchers();
    if (running) {
        m_clipboardWatcher = std::move(running);
    } else if (m_settings.monitorClipboard) {
        QPointer<AppState> self(this);
        m_clipboardWatcher = std::make_unique<ClipboardWatcher>(
            m_pasteboard, [self](const QByteArray& png, const QString& sha256) {
                if (self)
                    self->onClipboardImage(png, sha256);
            });
        m_clipboardWatcher->start();
    }
    if (watching) {
        m_screenshotWatcher = std::move(watching);
    } else if (!screenshotFolder.isEmpty()) {
        QPointer<AppState> self(this);
        m_screenshotWatcher =
            std::make_unique<ScreenshotWatcher>(screenshotFolder, [self](const QString& path) {
                if (self)
                    self->onScreenshotFile(path);
            });
        // Connected before start(), so that a change of presence reported while starting is not
        // missed.
        connect(m_screenshotWatcher.get(), &ScreenshotWatcher::folderPresenceChanged, this,
                &AppState::noteWatchedFolder);
        m_screenshotWatcher->start();
    }
    // Called after the swap, so the moment without a watcher is not announced as a change.
    noteWatchedFolder();
    setStatus(onMessage, StatusKind::ready);
}

void AppState::stopWatchers() {
    dropWatchers();
    noteWatchedFolder();
    setStatus(QStringLiteral("Paused."), StatusKind::ready);
}

void AppState::dropWatchers() {
    if (m_clipboardWatcher) {
        m_clipboardWatcher->stop();
        m_clipboardWatcher.reset();
    }
    if (m_screenshotWatcher) {
        // What it says while it stops is no news: the watch is going away as a whole.
        m_screenshotWatcher->disconnect(this);
        m_screenshotWatcher->stop();
        m_screenshotWatcher.reset();
    }
}

QString AppState::watchedFolder() const {
    return m_screenshotWatcher ? m_screenshotWatcher->folder() : QString();
}

bool AppState::watchedFolderExists() const {
    return m_screenshotWatcher && m_screenshotWatcher->isFolderPresent();
}

QString AppState::watchedFolderText() const {
    if (!m_screenshotWatcher)
        return QString();
    const QString folder = LocalFolders::displayPath(m_screenshotWatcher->folder());
    if (m_screenshotWatcher->isFolderPresent())
        return QStringLiteral("Screenshots saved to %1 are uploaded too.").arg(folder);
    return QStringLiteral("Screenshots saved to %1 will be uploaded too, once that folder exists.")
        .arg(folder);
}

// Folder and presence are compared as a pair: if /a is created later, only the flag changes, and
// that is announced too. Both are stored before the signal, so a listener that leads back here
// does not set it off again.
void AppState::noteWatchedFolder() {
    const QString folder = watchedFolder();
    const bool exists = watchedFolderExists();
    if (folder == m_noticedWatchedFolder && exists == m_noticedWatchedFolderExists)
        return;
    m_noticedWatchedFolder = folder;
    m_noticedWatchedFolderExists = exists;
    emit watchedFolderChanged();
}
