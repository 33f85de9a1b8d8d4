/*
 * Declines the controller's window for scheduled updates and forwards the showing and the
 * session's end to optional callbacks.
 */
#include "GentleUpdaterDelegate.h"

bool GentleUpdaterDelegate::supportsGentleScheduledUpdateReminders() const {
    return true;
}

bool GentleUpdaterDelegate::shouldHandleShowingScheduledUpdate(const UpdateItem&, bool) const {
    return false;
}

void GentleUpdaterDelegate::willHandleShowingUpdate(bool handleShowingUpdate, const UpdateItem&,
                                                    const UpdateUserState&) {
    // True means the controller shows the update itself, so no reminder is needed.
    if (!handleShowingUpdate && onShowScheduledUpdate)
        onShowScheduledUpdate();
}

void GentleUpdaterDelegate::willFinishUpdateSession() {
    if (onFinishSession)
        onFinishSession();
}
