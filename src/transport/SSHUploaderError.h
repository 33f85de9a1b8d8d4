/*
 * Carries a failure's message together with a Kind, so that a catcher can tell a missing host from
 * a failed command; the private constructor leaves creation to the two factories.
 */
#pragma once

#include "UserFacingError.h"

class SSHUploaderError : public UserFacingError {
public:
    enum class Kind { commandFailed, missingHost };

    static SSHUploaderError commandFailed(QString message) {
        return {Kind::commandFailed, std::move(message)};
    }
    static SSHUploaderError missingHost() {
        return {Kind::missingHost, QStringLiteral("Enter an SSH host in Settings first.")};
    }

    Kind kind() const noexcept { return m_kind; }

private:
    SSHUploaderError(Kind kind, QString description)
        : UserFacingError(std::move(description))
        , m_kind(kind) {}

    Kind m_kind;
};
