/*
 * Builds and starts the central state object, holds its notifying setters and keeps the upload
 * history. After construction, start() fills in the stored state and only then restores paste
 * mode. The setters store a new value before they emit, so handlers read the new one, and
 * assigning an equal value stays silent. History goes from stored JSON to a newest-first list,
 * then to a cached variant list for views; a batch counter and a timer let writes be shared, and
 * the destructor saves what is still unsaved.
 */
#include "AppState.h"

#include "ClipboardWatcher.h"
#include "DesktopFileOpener.h"
#include "ImageSource.h"
#include "LoginItemService.h"
#include "Pasteboard.h"
#include "PreferencesStore.h"
#include "SSHConfigHosts.h"
#include "SSHUploader.h"
#include "ScreenshotWatcher.h"

#include <QDir>
#include <QTimer>

namespace {

const QString isOnKey = QStringLiteral("Ferrywick.isOn.v1");
const QString recentUploadsKey = QStringLiteral("Ferrywick.recentUploads.v1");

} // namespace

// The preferences, pasteboard and login item pointers must be non-null and outlive this object,
// since only references are kept. The other collaborators have fallbacks. m_ownFileOpener has to
// stay declared before m_fileOpener, which may bind to the object it owns.
AppState::AppState(Collaborators collaborators, QObject* parent)
    : QObject(parent)
    , m_preferences(*collaborators.preferences)
    , m_pasteboard(*collaborators.pasteboard)
    , m_loginItems(*collaborators.loginItems)
    , m_uploader(collaborators.uploader ? std::move(collaborators.uploader) : std::make_unique<SSHUploader>())
    , m_sshConfigPath(collaborators.sshConfigPath.isEmpty()
                          ? QDir::homePath() + QStringLiteral("/.ssh/config")
                          : collaborators.sshConfigPath)
    , m_ownFileOpener(collaborators.fileOpener ? nullptr : std::make_unique<DesktopFileOpener>())
    , m_fileOpener(collaborators.fileOpener ? *collaborators.fileOpener : *m_ownFileOpener)
    , m_outbox(collaborators.outboxFolder) {
    // The phase is computed from isOn and isConnecting and stored nowhere, so a change of either
    // flag has to announce it.
    connect(this, &AppState::isOnChanged, this, &AppState::connectionPhaseChanged);
    connect(this, &AppState::isConnectingChanged, this, &AppState::connectionPhaseChanged);
    m_historyWriteTimer = new QTimer(this);
    m_historyWriteTimer->setSingleShot(true);
    connect(m_historyWriteTimer, &QTimer::timeout, this, &AppState::historyWriteDue);
}

// Writes directly instead of calling writeRecentUploads, which would also emit a signal from an
// object being destroyed.
AppState::~AppState() {
    // What a batch cut short had brought; the views are gone by now.
    if (m_historyUnsaved)
        m_preferences.setData(recentUploadsKey, LastUpload::listToJson(m_recentUploads));
}

void AppState::start() {
    // Clipboard images of an earlier run that never arrived; nothing could retry them now.
    ImageSource::removeStaleTemporaryFiles();
    m_outbox.load();
    if (m_outbox.size() > 0)
        emit failedUploadsChanged();
    // Assigned directly, because setSettings would save the record that was just read.
    m_settings = Settings::load(m_preferences);
    emit settingsChanged();
    // A missing key, as on a first run, counts as off.
    const bool wasOn = m_preferences.boolean(isOnKey).value_or(false);
    setRecentUploads(loadRecentUploads());
    // The loaded list is sorted newest first, so its first entry is the last upload.
    setLastUpload(m_recentUploads.isEmpty() ? std::nullopt : std::optional(m_recentUploads.first()));
    reloadHosts();

    // The actual registration wins over the stored setting: with launchAtLogin stored as true but
    // no login item registered, the setting becomes false. Nothing is registered or removed here.
    const bool registered = m_loginItems.isEnabled();
    if (m_settings.launchAtLogin != registered) {
        Settings aligned = m_settings;
        aligned.launchAtLogin = registered;
        setSettingsSuppressingRestart(aligned);
    }

    // Comes last, so that paste mode starts with the settings, history and hosts already loaded.
    if (wasOn)
        setOn(true);
}

// The name is trimmed before the lookup, so " web " finds the entry stored under "web". An unknown
// host gives a default-constructed status.
ReadinessStatus AppState::readiness(const QString& host) const {
    return m_readinessByHost.value(host.trimmed());
}

// ---- Observable properties: each notifies only when its value changes. ----

void AppState::assignIsOn(bool on) {
    // Only the signal depends on a change. The preference is written and the watchers are started
    // or stopped on each call, even when the flag already had this value.
    const bool changed = m_isOn != on;
    m_isOn = on;
    if (changed)
        emit isOnChanged();
    m_preferences.setBoolean(isOnKey, on);
    if (on)
        startWatchers();
    else
        stopWatchers();
}

void AppState::setStatusText(const QString& text) {
    if (m_statusText == text)
        return;
    m_statusText = text;
    emit statusTextChanged();
}

void AppState::setStatusKind(StatusKind kind) {
    if (m_statusKind == kind)
        return;
    m_statusKind = kind;
    emit statusKindChanged();
}

// Text and kind notify separately, text first: a handler of statusTextChanged still sees the
// previous kind.
void AppState::setStatus(const QString& text, StatusKind kind) {
    setStatusText(text);
    setStatusKind(kind);
}

void AppState::setSshHosts(const QStringList& hosts) {
    if (m_sshHosts == hosts)
        return;
    m_sshHosts = hosts;
    emit sshHostsChanged();
}

void AppState::setIncludedHosts(const QList<SSHConfigHosts::IncludedHost>& hosts) {
    if (m_includedHosts == hosts)
        return;
    m_includedHosts = hosts;
    emit includedHostsChanged();
}

void AppState::setActivePanel(const std::optional<ActivePanel>& panel) {
    if (m_activePanel == panel)
        return;
    m_activePanel = panel;
    emit activePanelChanged();
}

void AppState::setSelectedPage(AppPage page) {
    if (m_selectedPage == page)
        return;
    m_selectedPage = page;
    emit selectedPageChanged();
}

void AppState::setIsConnecting(bool connecting) {
    if (m_isConnecting == connecting)
        return;
    m_isConnecting = connecting;
    emit isConnectingChanged();
}

void AppState::setLastUpload(const std::optional<LastUpload>& upload) {
    if (m_lastUpload == upload)
        return;
    m_lastUpload = upload;
    emit lastUploadChanged();
}

void AppState::setRecentUploads(const QList<LastUpload>& uploads) {
    if (m_recentUploads == uploads)
        return;
    m_recentUploads = uploads;
    // Must be set before the signal, or a view reading the property in its handler would get the
    // old cached list. Code that changes m_recentUploads without this setter has to set it too.
    m_recentUploadsVariantStale = true;
    emit recentUploadsChanged();
}

QVariantList AppState::recentUploadsVariant() const {
    // Made at the first read after a change. A view made while new entries wait to be shown
    // starts with them; the views already there are told when they are shown.
    if (m_recentUploadsVariantStale) {
        m_recentUploadsVariant.clear();
        m_recentUploadsVariant.reserve(m_recentUploads.size());
        for (const LastUpload& upload : std::as_const(m_recentUploads))
            m_recentUploadsVariant.append(upload.toVariantMap());
        m_recentUploadsVariantStale = false;
    }
    // QVariantList is implicitly shared, so returning the cache copies no elements.
    return m_recentUploadsVariant;
}

void AppState::setTestResult(const Outcome& result) {
    if (m_testResult == result)
        return;
    m_testResult = result;
    emit testResultChanged();
}

void AppState::setIsTestingConnection(bool testing) {
    if (m_isTestingConnection == testing)
        return;
    m_isTestingConnection = testing;
    emit isTestingConnectionChanged();
}

void AppState::setReadiness(const QString& host, const ReadinessStatus& status) {
    // Looked up with constFind rather than value(), so that a first status is stored and announced
    // even if it equals the default one.
    const auto it = m_readinessByHost.constFind(host);
    if (it != m_readinessByHost.constEnd() && *it == status)
        return;
    m_readinessByHost.insert(host, status);
    emit readinessByHostChanged();
}

void AppState::setShowFirstSuccess(bool show) {
    if (m_showFirstSuccess == show)
        return;
    m_showFirstSuccess = show;
    emit showFirstSuccessChanged();
}

void AppState::setMenuBarPulsing(bool pulsing) {
    if (m_menuBarPulsing == pulsing)
        return;
    m_menuBarPulsing = pulsing;
    emit menuBarPulsingChanged();
}

void AppState::setLaunchAtLoginErrorValue(const std::optional<QString>& error) {
    if (m_launchAtLoginError == error)
        return;
    m_launchAtLoginError = error;
    emit launchAtLoginErrorChanged();
}

// ---- Upload history ----

QList<LastUpload> AppState::loadRecentUploads() const {
    const auto stored = m_preferences.data(recentUploadsKey);
    if (!stored)
        return {};
    // Stored data that cannot be parsed gives an empty history instead of an error.
    auto uploads = LastUpload::listFromJson(*stored).value_or(QList<LastUpload>());
    // Newest first, whatever order was stored; the stable sort keeps entries of equal date in
    // their stored order. Dates 3, 5, 5 become 5, 5, 3.
    std::stable_sort(uploads.begin(), uploads.end(),
                     [](const LastUpload& a, const LastUpload& b) { return a.date > b.date; });
    return uploads;
}

void AppState::writeRecentUploads() {
    // This write covers whatever was waiting, so the pending timer and the measured wait are both
    // reset; the next upload begins a new wait.
    m_historyWriteTimer->stop();
    m_historyUnsavedFor.invalidate();
    if (m_historyUnsaved) {
        // Cleared before the signal, so a handler that leads back here does not announce the same
        // change again.
        m_historyUnsaved = false;
        emit recentUploadsChanged();
    }
    m_preferences.setData(recentUploadsKey, LastUpload::listToJson(m_recentUploads));
}

// A count rather than a flag, because batches can overlap across the awaits of several workflows.
// Each call needs one matching endHistoryBatch, which HistoryBatch makes in its destructor.
void AppState::beginHistoryBatch() {
    ++m_historyBatches;
}

void AppState::endHistoryBatch() {
    // Only the last open batch writes, and only if something is unsaved. With two open, the first
    // end takes the count from 2 to 1 and writes nothing; the second reaches 0 and writes once for
    // both.
    if (--m_historyBatches == 0 && m_historyUnsaved)
        writeRecentUploads();
}
