#pragma once

#include "UpdateItem.h"
#include "UpdateUserState.h"

// Lets the application take over how the update controller announces updates.
// Every call arrives on the main thread.
class UpdateUserDriverDelegate {
public:
    virtual ~UpdateUserDriverDelegate() = default;

    // Whether the application can remind the user of an update found in the
    // background by itself, without the controller's window.
    virtual bool supportsGentleScheduledUpdateReminders() const = 0;

    // Asked for updates found by scheduled checks only, when gentle reminders are supported.
    virtual bool shouldHandleShowingScheduledUpdate(const UpdateItem& update, bool immediateFocus) const = 0;

    // `handleShowingUpdate` tells whether the controller shows the update in its own window.
    virtual void willHandleShowingUpdate(bool handleShowingUpdate, const UpdateItem& update,
                                         const UpdateUserState& state) = 0;

    // The update session ends: installed, skipped, dismissed or failed.
    virtual void willFinishUpdateSession() = 0;
};
