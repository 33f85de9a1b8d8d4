/*
 * Checks a feed for a newer version, on a timer or at the user's request, and carries the outcome
 * to the user interface. Both checks are coroutines that fetch, compare versions and may end in
 * showUpdate(). Two flags steer them: m_busy covers a running check or open window and blocks user
 * checks, while m_sessionInProgress also spans a reminder left waiting and holds back scheduled
 * checks. Each coroutine tests a guarded pointer after a wait, because the controller may have
 * been deleted meanwhile.
 */
#include "UpdateController.h"

#include "PreferencesStore.h"
#include "UpdateCheckError.h"
#include "UpdateUserDriverDelegate.h"
#include "VersionNumber.h"

#include <QGuiApplication>
#include <QPointer>

UpdateController::UpdateController(bool startingUpdater, UpdateConfiguration configuration,
                                   PreferencesStore& preferences,
                                   std::unique_ptr<UpdateUserInterface> userInterface,
                                   UpdateUserDriverDelegate* userDriverDelegate, QObject* parent)
    : QObject(parent)
    , m_configuration(std::move(configuration))
    , m_preferences(preferences)
    , m_userInterface(std::move(userInterface))
    , m_userDriverDelegate(userDriverDelegate)
    , m_feedClient(m_configuration) {
    // Fires once per start; runScheduledCheck() arms it again each time.
    m_schedule.setSingleShot(true);
    connect(&m_schedule, &QTimer::timeout, this, [this] { runScheduledCheck(); });
    if (startingUpdater)
        startUpdater();
}

UpdateController::~UpdateController() = default;

void UpdateController::startUpdater() {
    if (m_started)
        return;
    m_started = true;
    m_schedule.start(m_configuration.firstCheckDelay);
    // Lets canCheckForUpdates turn true now that m_started is set. When called from the
    // constructor, the signal comes before anyone can have connected to it.
    setBusy(false);
}

void UpdateController::checkForUpdates() {
    if (!m_canCheckForUpdates)
        return;
    runUserCheck();
}

void UpdateController::setBusy(bool busy) {
    m_busy = busy;
    const bool canCheck = m_started && !m_busy;
    // Signals only real changes, so showUpdate() can set busy again without a second signal.
    if (canCheck == m_canCheckForUpdates)
        return;
    m_canCheckForUpdates = canCheck;
    emit canCheckForUpdatesChanged();
}

bool UpdateController::isNewer(const QString& version) const {
    const auto offered = VersionNumber::parse(version);
    const auto current = VersionNumber::parse(m_configuration.currentVersion);
    // A build without a readable version of its own is offered every release.
    return offered && (!current || VersionNumber::compare(*offered, *current) > 0);
}

bool UpdateController::isSkipped(const QString& version) const {
    const auto stored = m_preferences.data(skippedVersionKey);
    const auto skipped = stored ? VersionNumber::parse(QString::fromUtf8(*stored)) : std::nullopt;
    const auto offered = VersionNumber::parse(version);
    // Skipping one version does not silence the ones after it.
    return skipped && offered && VersionNumber::compare(*offered, *skipped) <= 0;
}

// The flag makes the delegate hear of the end once per session, however often this is called.
void UpdateController::finishSession() {
    if (!m_sessionInProgress)
        return;
    m_sessionInProgress = false;
    if (m_userDriverDelegate)
        m_userDriverDelegate->willFinishUpdateSession();
}

QCoro::Task<> UpdateController::runScheduledCheck() {
    QPointer<UpdateController> self(this);
    // Armed before anything can return or fail, so a check that is passed over or goes wrong does
    // not break the chain.
    m_schedule.start(m_configuration.checkInterval);
    // A reminder already waiting is answered by the user's next check, which reads the feed afresh.
    if (m_busy || m_sessionInProgress)
        co_return;

    setBusy(true);
    m_sessionInProgress = true;
    std::optional<UpdateItem> update;
    try {
        update = co_await m_feedClient.fetch();
    } catch (const UpdateCheckError&) {
        // Background failures stay quiet: the next scheduled check tries again.
    }
    if (!self)
        co_return;

    // A failed fetch leaves update empty and takes the same quiet way out as an old or skipped
    // version.
    if (!update || !isNewer(update->version) || isSkipped(update->version)) {
        // The session ends before busy is cleared: clearing it emits a signal, and a listener that
        // starts a new check at once would otherwise have its fresh session ended here.
        finishSession();
        setBusy(false);
        co_return;
    }

    const bool gentle =
        m_userDriverDelegate && m_userDriverDelegate->supportsGentleScheduledUpdateReminders();
    // Read after the fetch, so it reflects whether the user is in the application now, not when
    // the check began.
    const bool immediateFocus = QGuiApplication::applicationState() == Qt::ApplicationActive;
    if (gentle && !m_userDriverDelegate->shouldHandleShowingScheduledUpdate(*update, immediateFocus)) {
        m_userDriverDelegate->willHandleShowingUpdate(false, *update, UpdateUserState{false});
        // The session stays open on purpose while busy is cleared: the user can check at once, but
        // scheduled checks wait until that check has ended the session.
        setBusy(false);
        co_return;
    }
    co_await showUpdate(*update, false);
}

QCoro::Task<> UpdateController::runUserCheck() {
    QPointer<UpdateController> self(this);
    setBusy(true);
    m_sessionInProgress = true;

    // The interface may keep this callback for longer than the controller lives, hence the guard.
    m_userInterface->showChecking([this, self] {
        if (self)
            m_feedClient.cancel();
    });
    std::optional<UpdateItem> update;
    std::optional<UpdateCheckError> error;
    try {
        update = co_await m_feedClient.fetch();
    } catch (const UpdateCheckError& e) {
        // Kept for later because C++ does not allow co_await inside a catch block.
        error = e;
    }
    // Comes before closeChecking(), since the interface is owned by the controller and goes with
    // it.
    if (!self)
        co_return;
    m_userInterface->closeChecking();

    // The user cancelled, so no error window follows.
    if (error && error->reason() == UpdateCheckError::Reason::Cancelled) {
        finishSession();
        setBusy(false);
        co_return;
    }
    if (error) {
        co_await m_userInterface->showError(error->description());
        if (!self)
            co_return;
        finishSession();
        setBusy(false);
        co_return;
    }
    if (!isNewer(update->version)) {
        co_await m_userInterface->showUpToDate(m_configuration.currentVersion);
        if (!self)
            co_return;
        finishSession();
        setBusy(false);
        co_return;
    }
    // The user asked, so even a version skipped earlier is shown.
    co_await showUpdate(*update, true);
}

// Takes the item by value, so the coroutine's frame holds its own copy while the window is open.
QCoro::Task<> UpdateController::showUpdate(UpdateItem update, bool userInitiated) {
    QPointer<UpdateController> self(this);
    setBusy(true);
    if (m_userDriverDelegate)
        m_userDriverDelegate->willHandleShowingUpdate(true, update, UpdateUserState{userInitiated});

    const UpdateUserInterface::Choice choice =
        co_await m_userInterface->showUpdateFound(update, m_configuration.currentVersion);
    if (!self)
        co_return;

    switch (choice) {
    case UpdateUserInterface::Choice::Download:
        // Checked again here: whatever produced the item, only an https page is ever opened.
        if (UpdateItem::isSafeDownloadUrl(update.downloadUrl))
            m_userInterface->openDownloadPage(update.downloadUrl);
        break;
    case UpdateUserInterface::Choice::SkipThisVersion:
        // Stored as the text that isSkipped() parses; a later skip replaces it.
        m_preferences.setData(skippedVersionKey, update.version.toUtf8());
        break;
    case UpdateUserInterface::Choice::RemindMeLater:
        // Nothing is stored, so a later scheduled check offers the same version again.
        break;
    }
    finishSession();
    setBusy(false);
}
