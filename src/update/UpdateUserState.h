#pragma once

// What the user is being shown about an update, handed to the user-interface delegate.
struct UpdateUserState {
    // True when the user asked for this check, false for a scheduled one.
    bool userInitiated = false;

    bool operator==(const UpdateUserState&) const = default;
};
