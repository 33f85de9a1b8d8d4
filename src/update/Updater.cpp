/*
 * Condenses the update controller and its delegate into two observable flags. The controller
 * reports through canCheckForUpdatesChanged and the delegate through two callbacks; each report
 * ends in a setter that emits only when the value differs. Requests for a check go straight to the
 * controller.
 */
#include "Updater.h"

#include "WidgetsUpdateUserInterface.h"

#include <QPointer>

Updater::Updater(PreferencesStore& preferences, QObject* parent)
    : Updater(preferences, UpdateConfiguration::standard(), std::make_unique<WidgetsUpdateUserInterface>(),
              parent) {}

Updater::Updater(PreferencesStore& preferences, UpdateConfiguration configuration,
                 std::unique_ptr<UpdateUserInterface> userInterface, QObject* parent)
    : QObject(parent) {
    m_controller = std::make_unique<UpdateController>(true, std::move(configuration), preferences,
                                                      std::move(userInterface), &m_driverDelegate);

    QPointer<Updater> self(this);
    m_driverDelegate.onShowScheduledUpdate = [self] {
        if (self)
            self->setUpdateAvailable(true);
    };
    m_driverDelegate.onFinishSession = [self] {
        if (self)
            self->setUpdateAvailable(false);
    };

    // The constructor above may already have changed the flag, before anything was connected, so
    // the current value is copied once by hand.
    setCanCheckForUpdates(m_controller->canCheckForUpdates());
    // Reads the flag again on each report rather than trusting an order of reports.
    m_observation = connect(m_controller.get(), &UpdateController::canCheckForUpdatesChanged, this,
                            [this] { setCanCheckForUpdates(m_controller->canCheckForUpdates()); });
}

Updater::~Updater() {
    // The controller, a member, is destroyed after this body. Disconnecting first keeps a signal
    // sent during its teardown from running the lambda, which reads m_controller.
    disconnect(m_observation);
}

void Updater::checkForUpdates() {
    m_controller->checkForUpdates();
}

void Updater::setCanCheckForUpdates(bool value) {
    if (m_canCheckForUpdates == value)
        return;
    m_canCheckForUpdates = value;
    emit canCheckForUpdatesChanged();
}

void Updater::setUpdateAvailable(bool value) {
    if (m_updateAvailable == value)
        return;
    m_updateAvailable = value;
    emit updateAvailableChanged();
}
