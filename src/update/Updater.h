#pragma once

#include "GentleUpdaterDelegate.h"
#include "UpdateConfiguration.h"
#include "UpdateController.h"
#include "UpdateUserInterface.h"

#include <QObject>
#include <memory>

class PreferencesStore;

// The application's one view of software updates: whether a check may start
// now, and whether a background check found an update to remind the user of.
class Updater : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
    Q_PROPERTY(bool updateAvailable READ updateAvailable NOTIFY updateAvailableChanged)

public:
    // The build's feed and version, with the desktop's own windows.
    explicit Updater(PreferencesStore& preferences, QObject* parent = nullptr);
    Updater(PreferencesStore& preferences, UpdateConfiguration configuration,
            std::unique_ptr<UpdateUserInterface> userInterface, QObject* parent = nullptr);
    ~Updater() override;

    bool canCheckForUpdates() const { return m_canCheckForUpdates; }
    bool updateAvailable() const { return m_updateAvailable; }

    // Starts a check with its own windows, which also shows a pending update.
    Q_INVOKABLE void checkForUpdates();

    UpdateController& controller() { return *m_controller; }
    GentleUpdaterDelegate& driverDelegate() { return m_driverDelegate; }

signals:
    void canCheckForUpdatesChanged();
    void updateAvailableChanged();

private:
    void setCanCheckForUpdates(bool value);
    void setUpdateAvailable(bool value);

    bool m_canCheckForUpdates = false;
    bool m_updateAvailable = false;
    // Declared before the controller, which calls it until its own end.
    GentleUpdaterDelegate m_driverDelegate;
    std::unique_ptr<UpdateController> m_controller;
    QMetaObject::Connection m_observation;
};
