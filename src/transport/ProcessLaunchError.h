#pragma once

#include "UserFacingError.h"

// A program that could not be started at all; the description is the system's own text.
class ProcessLaunchError : public UserFacingError {
public:
    using UserFacingError::UserFacingError;
};
