#pragma once

#include "UserFacingError.h"

// Why an update check gave no answer, with the sentence shown for it.
class UpdateCheckError : public UserFacingError {
public:
    enum class Reason {
        InsecureAddress,
        Unreachable,
        SecureConnectionFailed,
        TimedOut,
        ServerError,
        TooLarge,
        Malformed,
        Cancelled,
    };

    explicit UpdateCheckError(Reason reason);

    Reason reason() const noexcept { return m_reason; }

    static QString message(Reason reason);

private:
    Reason m_reason;
};
