#pragma once

#include <QString>
#include <optional>

// Whether the program starts when the user logs in.
class LoginItemService {
public:
    virtual ~LoginItemService() = default;

    virtual bool isEnabled() const = 0;
    // nullopt on success, else the system's description of what went wrong.
    virtual std::optional<QString> setEnabled(bool enabled) = 0;
};
