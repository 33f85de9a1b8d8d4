#pragma once

#include "LastUpload.h"
#include "Outbox.h"
#include "Outcome.h"
#include "PendingUpload.h"
#include "PreparedImage.h"
#include "SSHConfigHosts.h"
#include "SSHConnectionDetails.h"
#include "Settings.h"
#include "UploadOutcome.h"
#include "UploadedStatus.h"
#include "Vocabulary.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <memory>
#include <optional>

class ClipboardWatcher;
class QTimer;
class FileOpener;
class LoginItemService;
class Pasteboard;
class PreferencesStore;
class SSHUploader;
class ScreenshotWatcher;
struct ImageInput;

// The one central object: everything the windows and the tray show, and every
// workflow they start. Lives on the main thread for the whole process.
//
// Properties with a vocabulary type are offered to QML by name ("ready", "paste",
// ...); C++ callers use the typed accessors.
class AppState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isOn READ isOn NOTIFY isOnChanged)
    Q_PROPERTY(QString statusText READ statusText WRITE setStatusText NOTIFY statusTextChanged)
    Q_PROPERTY(QString statusKind READ statusKindName NOTIFY statusKindChanged)
    Q_PROPERTY(QVariant lastUpload READ lastUploadVariant NOTIFY lastUploadChanged)
    Q_PROPERTY(QVariantList recentUploads READ recentUploadsVariant NOTIFY recentUploadsChanged)
    Q_PROPERTY(Settings settings READ settings NOTIFY settingsChanged)
    Q_PROPERTY(Outcome testResult READ testResult NOTIFY testResultChanged)
    Q_PROPERTY(bool isTestingConnection READ isTestingConnection NOTIFY isTestingConnectionChanged)
    Q_PROPERTY(QStringList sshHosts READ sshHosts WRITE setSshHosts NOTIFY sshHostsChanged)
    // [{alias, file, displayFile}] of the hosts that files included by the config define.
    Q_PROPERTY(QVariantList includedHosts READ includedHostsVariant NOTIFY includedHostsChanged)
    Q_PROPERTY(QString activePanel READ activePanelName NOTIFY activePanelChanged)
    Q_PROPERTY(QString activePanelHost READ activePanelHost NOTIFY activePanelChanged)
    Q_PROPERTY(
        QString selectedPage READ selectedPageName WRITE setSelectedPageName NOTIFY selectedPageChanged)
    Q_PROPERTY(QVariantMap readinessByHost READ readinessVariant NOTIFY readinessByHostChanged)
    Q_PROPERTY(bool showFirstSuccess READ showFirstSuccess NOTIFY showFirstSuccessChanged)
    Q_PROPERTY(int transferPulseID READ transferPulseID NOTIFY transferPulseIDChanged)
    Q_PROPERTY(bool menuBarPulsing READ menuBarPulsing NOTIFY menuBarPulsingChanged)
    Q_PROPERTY(QString launchAtLoginError READ launchAtLoginErrorText NOTIFY launchAtLoginErrorChanged)
    Q_PROPERTY(bool isConnecting READ isConnecting NOTIFY isConnectingChanged)
    Q_PROPERTY(QString connectionPhase READ connectionPhaseName NOTIFY connectionPhaseChanged)
    Q_PROPERTY(int failedUploadCount READ failedUploadCount NOTIFY failedUploadsChanged)
    Q_PROPERTY(QString watchedFolder READ watchedFolder NOTIFY watchedFolderChanged)
    Q_PROPERTY(bool watchedFolderExists READ watchedFolderExists NOTIFY watchedFolderChanged)
    Q_PROPERTY(QString watchedFolderText READ watchedFolderText NOTIFY watchedFolderChanged)

public:
    struct Collaborators {
        PreferencesStore* preferences = nullptr;
        Pasteboard* pasteboard = nullptr;
        LoginItemService* loginItems = nullptr;
        FileOpener* fileOpener = nullptr;      // the desktop's handler when empty
        std::unique_ptr<SSHUploader> uploader; // a default one when empty
        QString sshConfigPath;                 // ~/.ssh/config when empty
        QString outboxFolder;                  // Outbox::defaultFolder() when empty
    };

    explicit AppState(Collaborators collaborators, QObject* parent = nullptr);
    ~AppState() override;

    // Loads settings, history and hosts, aligns launch at login and restores paste mode.
    void start();

    // Typed state for C++ callers.
    bool isOn() const { return m_isOn; }
    const QString& statusText() const { return m_statusText; }
    StatusKind statusKind() const { return m_statusKind; }
    const std::optional<LastUpload>& lastUpload() const { return m_lastUpload; }
    const QList<LastUpload>& recentUploads() const { return m_recentUploads; }
    const Settings& settings() const { return m_settings; }
    const Outcome& testResult() const { return m_testResult; }
    bool isTestingConnection() const { return m_isTestingConnection; }
    const QStringList& sshHosts() const { return m_sshHosts; }
    const QList<SSHConfigHosts::IncludedHost>& includedHosts() const { return m_includedHosts; }
    // A host of the config or of a file it includes: one that can be picked.
    bool hasHost(const QString& alias) const;
    const std::optional<ActivePanel>& activePanel() const { return m_activePanel; }
    AppPage selectedPage() const { return m_selectedPage; }
    const QHash<QString, ReadinessStatus>& readinessByHost() const { return m_readinessByHost; }
    ReadinessStatus readiness(const QString& host) const;
    bool showFirstSuccess() const { return m_showFirstSuccess; }
    int transferPulseID() const { return m_transferPulseID; }
    bool menuBarPulsing() const { return m_menuBarPulsing; }
    const std::optional<QString>& launchAtLoginError() const { return m_launchAtLoginError; }
    bool isConnecting() const { return m_isConnecting; }
    ConnectionPhase connectionPhase() const { return ::connectionPhase(m_isConnecting, m_isOn); }
    SSHUploader& uploader() { return *m_uploader; }
    // Clipboard images and screenshots whose upload failed, oldest first, each waiting for
    // the server it was meant for.
    const QList<WaitingImage>& failedUploads() const { return m_outbox.images(); }
    int failedUploadCount() const { return int(m_outbox.size()); }
    // The folder whose new screenshots are uploaded while paste mode runs, absolute; empty
    // when none is watched. It may not exist yet: then it is watched from when it appears.
    QString watchedFolder() const;
    bool watchedFolderExists() const;
    // What the window says about that folder; empty when none is watched.
    QString watchedFolderText() const;

    // Every assignment saves the record and, while paste mode is on, restarts the watchers.
    void setSettings(const Settings& settings);
    void setStatusText(const QString& text);
    void setStatus(const QString& text, StatusKind kind);
    void setSshHosts(const QStringList& hosts);
    void setIncludedHosts(const QList<SSHConfigHosts::IncludedHost>& hosts);
    void setActivePanel(const std::optional<ActivePanel>& panel);
    void setSelectedPage(AppPage page);

    // Workflows.
    Q_INVOKABLE void setOn(bool on);
    Q_INVOKABLE void selectHost(const QString& host);
    Q_INVOKABLE void testConnection();
    // True when the clipboard took the path; the status line says what happened either way.
    Q_INVOKABLE bool copyLastRemotePath();
    Q_INVOKABLE bool copyRemotePath(const QString& remotePath);
    Q_INVOKABLE void uploadDroppedFiles(const QStringList& localPaths);
    // Sends the images waiting for the selected host, oldest first, under the names they were
    // given. Images waiting for other hosts stay: they go only where they were meant to.
    Q_INVOKABLE void retryFailedUploads();
    // Forgets every waiting image.
    Q_INVOKABLE void discardFailedUploads();
    Q_INVOKABLE void applyCleanupPolicy();
    Q_INVOKABLE void setLaunchAtLogin(bool enabled);
    Q_INVOKABLE void reloadHosts();
    // Opens ~/.ssh/config (created if missing) in the desktop's editor; the outcome is for
    // the view to show where the user asked.
    Q_INVOKABLE Outcome openSSHConfig();
    // The included file that defines the alias, for the user to read ("~" for the home
    // folder); empty for any other alias.
    Q_INVOKABLE QString includedHostFile(const QString& alias) const;
    // Opens the included file that defines the alias in the desktop's editor. Only files of
    // the listed included hosts are opened, and none is created.
    Q_INVOKABLE Outcome openIncludedHostFile(const QString& alias);
    // The status line for the outcome of something done in the window, in its kind.
    Q_INVOKABLE void showOutcome(const QString& message, bool ok);
    // The remote folder uploads for that host go to (views read `settings` too, to follow changes).
    Q_INVOKABLE QString remoteDirFor(const QString& host) const { return m_settings.remoteDirFor(host); }

    // Host entries of ~/.ssh/config. Saving and deleting wait for OpenSSH's check of the
    // change without blocking the window.
    SSHConnectionDetails connectionDetails(const QString& alias);
    QCoro::Task<Outcome> saveSSHConnection(std::optional<QString> originalHost, QString alias,
                                           QString hostName, QString user, QString port, QString remoteDir);
    QCoro::Task<Outcome> deleteSSHConnection(QString host);
    void setRemoteDir(const QString& remoteDir, const QString& alias);

    // The same for QML: details as a map with the field names; an empty originalHost adds.
    // A save or delete ends with sshConfigEditEnded.
    Q_INVOKABLE QVariantMap connectionDetailsMap(const QString& alias);
    Q_INVOKABLE void saveSSHConnectionFromView(const QString& originalHost, const QString& alias,
                                               const QString& hostName, const QString& user,
                                               const QString& port, const QString& remoteDir);
    Q_INVOKABLE void deleteSSHConnectionFromView(const QString& host);

    // Views write single settings fields by their record names.
    Q_INVOKABLE void setSettingsField(const QString& field, const QVariant& value);
    // Where a folder chooser opens for the folder as the user wrote it: that folder, or the
    // nearest one above it that exists.
    Q_INVOKABLE QUrl folderToBrowse(const QString& folder) const;
    Q_INVOKABLE void openPanel(const QString& panel, const QString& host = QString());
    Q_INVOKABLE void closePanel();

    // Exposed for the watchers' consumers and tests.
    QCoro::Task<UploadOutcome> uploadPipeline(ImageInput input, bool force);
    QString remoteFilename(const ImageInput& input) const;
    // The input made ready for upload under filename. When it cannot be, the status line and
    // uploadFailed say why, and the outcome to report is the failure.
    std::optional<PreparedImage> prepareOrReport(const ImageInput& input, const QString& filename,
                                                 UploadOutcome& failure);
    // Uploads files as they are, through one transfer session, whether paste mode is on or not,
    // and gives each file's own outcome in the same order; status, clipboard and history end as
    // after one upload after the other. Shows progress in the status line.
    QCoro::Task<QList<UploadOutcome>> uploadLocalFiles(QStringList files);
    // The same, ending with the summary of a drop in the status line.
    QCoro::Task<QList<UploadOutcome>> uploadFilesWithSummary(QStringList files, int skippedFolders);
    // Sends what waits for the selected host; the outcomes of the images it sent or tried.
    QCoro::Task<QList<UploadOutcome>> retryFailedUploadsNow();

signals:
    void isOnChanged();
    void statusTextChanged();
    void statusKindChanged();
    void lastUploadChanged();
    void recentUploadsChanged();
    void settingsChanged();
    void testResultChanged();
    void isTestingConnectionChanged();
    void sshHostsChanged();
    void includedHostsChanged();
    void activePanelChanged();
    void selectedPageChanged();
    void readinessByHostChanged();
    void showFirstSuccessChanged();
    void transferPulseIDChanged();
    void menuBarPulsingChanged();
    void launchAtLoginErrorChanged();
    void isConnectingChanged();
    void connectionPhaseChanged();
    void failedUploadsChanged();
    void watchedFolderChanged();
    // A save or delete started from a view has ended.
    void sshConfigEditEnded(Outcome outcome);
    // An upload ended in an error; sentence is what the status line now says.
    void uploadFailed(const QString& sentence);
    // One upload, one drop or batch, or one catch-up of waiting images arrived; summary is
    // what the status line says, detail the remote path or paths.
    void uploadsSucceeded(const QString& summary, const QString& detail);

private:
    // Setters that notify only on change.
    void assignIsOn(bool on);
    void setIsConnecting(bool connecting);
    void setLastUpload(const std::optional<LastUpload>& upload);
    void setRecentUploads(const QList<LastUpload>& uploads);
    void setTestResult(const Outcome& result);
    void setIsTestingConnection(bool testing);
    void setReadiness(const QString& host, const ReadinessStatus& status);
    void setShowFirstSuccess(bool show);
    void setMenuBarPulsing(bool pulsing);
    void setLaunchAtLoginErrorValue(const std::optional<QString>& error);
    void setStatusKind(StatusKind kind);
    void setSettingsSuppressingRestart(const Settings& settings);

    // Workflow steps.
    QList<LastUpload> loadRecentUploads() const;
    // Tells the views and writes the file; during a batch, addRecentUpload leaves both to the
    // batch's end (and to a timer while it runs).
    void writeRecentUploads();
    // Each write rewrites the whole preferences file, and each change remakes the views' cards:
    // the files of a batch share them.
    void beginHistoryBatch();
    void endHistoryBatch();
    // Holds the history's writes together for as long as it lives, across the awaits of a
    // workflow; a state gone meanwhile wrote what it had when it went.
    class HistoryBatch {
    public:
        explicit HistoryBatch(AppState* state)
            : m_state(state) {
            state->beginHistoryBatch();
        }
        ~HistoryBatch() {
            if (m_state)
                m_state->endHistoryBatch();
        }
        HistoryBatch(const HistoryBatch&) = delete;
        HistoryBatch& operator=(const HistoryBatch&) = delete;

    private:
        QPointer<AppState> m_state;
    };
    void addRecentUpload(const LastUpload& upload);
    void showFirstSuccessIfNeeded(const QString& host);
    void pulseMenuBar();
    enum class ClipboardWatch { fresh, keepRunning };
    void startWatchers(ClipboardWatch clipboard = ClipboardWatch::fresh);
    void stopWatchers();
    void dropWatchers();
    void noteWatchedFolder();
    void silentlyCheckHost(const QString& host);
    QCoro::Task<> turnOn();
    QCoro::Task<> switchHost();
    QCoro::Task<> checkHost(QString host);
    QCoro::Task<> runConnectionTest();
    QCoro::Task<> closeMaster(Settings settings);
    // Sends what waits for host, when it still reaches the server the images were meant for.
    QCoro::Task<QList<UploadOutcome>> catchUp(QString host, bool asked);
    QCoro::Task<UploadOutcome> send(PendingUpload item);
    // Sends the items through one transfer session, then records each outcome in order.
    QCoro::Task<QList<UploadOutcome>> sendAll(QList<PendingUpload> items);
    // What an upload leaves behind once it is done, for the status line, clipboard and history.
    // Puts text on the clipboard when the settings ask for it, saying what became of it.
    UploadedStatus::PathCopy copyPaths(const QString& text);
    UploadOutcome recordUploaded(const PendingUpload& item, const QString& host, const QString& reservation,
                                 const QString& remotePath);
    // How long the history of single uploads may wait now, and its write when that is up.
    int historySoonFor() const;
    void historyWriteDue();
    UploadOutcome recordFailed(const PendingUpload& item, const QString& reservation, const QString& error,
                               const Settings& settings = {}, const QString& resolvedTarget = {});
    bool isRemotePathTaken(const QString& host, const QString& remotePath) const;
    void keepWaiting(const PendingUpload& item, const Settings& settings, const QString& resolvedTarget,
                     const QString& error);
    QCoro::Task<> updateCleanupPolicy();
    QCoro::Task<> expireFirstSuccess();
    QCoro::Task<> expirePulse(int pulseID);
    void onClipboardImage(const QByteArray& png, const QString& sha256);
    void onScreenshotFile(const QString& path);

    // QML views of typed state.
    QString statusKindName() const { return toName(m_statusKind); }
    QVariant lastUploadVariant() const;
    QVariantList recentUploadsVariant() const;
    QVariantList includedHostsVariant() const;
    QString activePanelName() const;
    QString activePanelHost() const;
    QString selectedPageName() const { return toName(m_selectedPage); }
    void setSelectedPageName(const QString& name);
    QVariantMap readinessVariant() const;
    QString launchAtLoginErrorText() const { return m_launchAtLoginError.value_or(QString()); }
    QString connectionPhaseName() const { return toName(connectionPhase()); }

    PreferencesStore& m_preferences;
    Pasteboard& m_pasteboard;
    LoginItemService& m_loginItems;
    // Shared with the tasks awaiting it, so a task that outlives this object still
    // resumes on a live transport.
    std::shared_ptr<SSHUploader> m_uploader;
    QString m_sshConfigPath;
    std::unique_ptr<FileOpener> m_ownFileOpener;
    FileOpener& m_fileOpener;

    bool m_isOn = false;
    QString m_statusText = QStringLiteral("Ready.");
    StatusKind m_statusKind = StatusKind::ready;
    std::optional<LastUpload> m_lastUpload;
    QList<LastUpload> m_recentUploads;
    // What QML reads, made once per change: a script walking the list reads the property
    // again for every element it touches.
    mutable QVariantList m_recentUploadsVariant;
    // m_recentUploads changed since m_recentUploadsVariant was made.
    mutable bool m_recentUploadsVariantStale = false;
    Settings m_settings = Settings::defaults();
    Outcome m_testResult;
    bool m_isTestingConnection = false;
    QStringList m_sshHosts;
    QList<SSHConfigHosts::IncludedHost> m_includedHosts;
    std::optional<ActivePanel> m_activePanel;
    AppPage m_selectedPage = AppPage::paste;
    QHash<QString, ReadinessStatus> m_readinessByHost;
    bool m_showFirstSuccess = false;
    int m_transferPulseID = 0;
    bool m_menuBarPulsing = false;
    std::optional<QString> m_launchAtLoginError;
    bool m_isConnecting = false;

    std::unique_ptr<ClipboardWatcher> m_clipboardWatcher;
    std::unique_ptr<ScreenshotWatcher> m_screenshotWatcher;
    // The watched folder as last announced, so that a change is announced once.
    QString m_noticedWatchedFolder;
    bool m_noticedWatchedFolderExists = false;
    QSet<QString> m_activeUploads;
    // host + "\n" + remote path of every upload in flight, so that no two take one name.
    QSet<QString> m_reservedRemotePaths;
    Outbox m_outbox;
    bool m_catchingUp = false;
    int m_historyBatches = 0;
    bool m_historyUnsaved = false;
    QTimer* m_historyWriteTimer = nullptr;
    // Since when single uploads have waited to be shown and written.
    QElapsedTimer m_historyUnsavedFor;
    bool m_suppressSettingsRestart = false;
    // Counts paste-mode decisions (turn on, off, host switch); a connection test
    // that finishes after a newer decision is ignored.
    quint64 m_connectGeneration = 0;
};
