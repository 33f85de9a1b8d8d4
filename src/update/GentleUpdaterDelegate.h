#pragma once

#include "UpdateUserDriverDelegate.h"

#include <functional>

// Keeps updates found in the background out of the user's way: the controller
// shows no window for them, and the application is told to show a quiet
// reminder instead.
class GentleUpdaterDelegate final : public UpdateUserDriverDelegate {
public:
    // Both run on the main thread, synchronously within the controller's call.
    std::function<void()> onShowScheduledUpdate;
    std::function<void()> onFinishSession;

    bool supportsGentleScheduledUpdateReminders() const override;
    bool shouldHandleShowingScheduledUpdate(const UpdateItem& update, bool immediateFocus) const override;
    void willHandleShowingUpdate(bool handleShowingUpdate, const UpdateItem& update,
                                 const UpdateUserState& state) override;
    void willFinishUpdateSession() override;
};
