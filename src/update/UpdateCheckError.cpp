/*
 * Gives each reason for a failed update check one fixed sentence. The constructor hands that
 * sentence to the base class for display and keeps the reason, so callers can branch on it instead
 * of on the text.
 */
#include "UpdateCheckError.h"

// message() can be called before the base class exists only because it is static and touches no
// member.
UpdateCheckError::UpdateCheckError(Reason reason)
    : UserFacingError(message(reason))
    , m_reason(reason) {}

QString UpdateCheckError::message(Reason reason) {
    switch (reason) {
    case Reason::InsecureAddress:
        return QStringLiteral("Updates are checked only over a secure https connection; "
                              "the update address is not one.");
    case Reason::Unreachable:
        return QStringLiteral(
            "Could not reach the update server. Check your internet connection and try again.");
    case Reason::SecureConnectionFailed:
        return QStringLiteral("A secure connection to the update server could not be established: "
                              "its identity could not be verified.");
    case Reason::TimedOut:
        return QStringLiteral("No answer from the update server in time. Try again later.");
    case Reason::ServerError:
        return QStringLiteral("The update server has no update information right now. Try again later.");
    case Reason::TooLarge:
        return QStringLiteral("Refused the update information: it is far larger than it should be.");
    case Reason::Malformed:
        return QStringLiteral("Unreadable update information came from the update server.");
    case Reason::Cancelled:
        return QStringLiteral("Update check cancelled.");
    }
    // The switch has no default, so compilers can warn when a new reason lacks a sentence. A value
    // outside the enum would be undefined behaviour here.
    Q_UNREACHABLE();
}
