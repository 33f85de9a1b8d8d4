#pragma once

#include "UpdateConfiguration.h"
#include "UpdateFeedClient.h"
#include "UpdateItem.h"
#include "UpdateUserInterface.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <memory>

class PreferencesStore;
class UpdateUserDriverDelegate;

// The update controller: checks the feed on a schedule and when the user asks,
// and runs the update session that follows. Main thread only.
//
// A session starts with a check and ends when its last window closes, when a
// check finds nothing to show, or when it fails. An update found by a scheduled
// check and left to the delegate keeps its session open, without any window,
// until the user checks and acts on it.
class UpdateController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)

public:
    static inline const QString skippedVersionKey = QStringLiteral("Ferrywick.skippedVersion.v1");

    // `userDriverDelegate` may be null and must outlive the controller.
    UpdateController(bool startingUpdater, UpdateConfiguration configuration, PreferencesStore& preferences,
                     std::unique_ptr<UpdateUserInterface> userInterface,
                     UpdateUserDriverDelegate* userDriverDelegate, QObject* parent = nullptr);
    ~UpdateController() override;

    // Starts the scheduled checks; further calls do nothing.
    void startUpdater();

    // False until the updater starts and while a check runs or its windows are open.
    bool canCheckForUpdates() const { return m_canCheckForUpdates; }
    bool sessionInProgress() const { return m_sessionInProgress; }

    // A check the user asked for, with its own windows; ignored while one may not start.
    void checkForUpdates();

signals:
    void canCheckForUpdatesChanged();

private:
    QCoro::Task<> runUserCheck();
    QCoro::Task<> runScheduledCheck();
    QCoro::Task<> showUpdate(UpdateItem update, bool userInitiated);
    void finishSession();
    void setBusy(bool busy);
    bool isNewer(const QString& version) const;
    bool isSkipped(const QString& version) const;

    UpdateConfiguration m_configuration;
    PreferencesStore& m_preferences;
    std::unique_ptr<UpdateUserInterface> m_userInterface;
    UpdateUserDriverDelegate* m_userDriverDelegate;
    UpdateFeedClient m_feedClient;
    QTimer m_schedule;
    bool m_started = false;
    bool m_busy = false;
    bool m_canCheckForUpdates = false;
    bool m_sessionInProgress = false;
};
