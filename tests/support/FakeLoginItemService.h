#pragma once

#include "LoginItemService.h"

// An in-memory login item for unit tests. Set `failure` to make the next calls of
// setEnabled fail with that description (the state then stays as it was).
class FakeLoginItemService final : public LoginItemService {
public:
    bool isEnabled() const override { return enabled; }
    std::optional<QString> setEnabled(bool value) override {
        ++setEnabledCalls;
        if (failure)
            return failure;
        enabled = value;
        return std::nullopt;
    }

    bool enabled = false;
    std::optional<QString> failure;
    int setEnabledCalls = 0;
};
