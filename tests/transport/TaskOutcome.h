/*
 * Turns the end of a coroutine task, whether a value or an exception, into a plain struct that a
 * test can inspect. outcomeOf moves the task into capture and blocks on it with QCoro::waitFor,
 * which keeps the event loop running.
 */
#pragma once

#include "SSHUploader.h"

#include <QCoroTask>
#include <optional>

// What a transport task ended with. QCoro::waitFor never returns when the awaited task
// throws, so tests await the task through capture() instead.
template <typename T> struct TaskOutcome {
    std::optional<T> value;
    std::optional<QString> error;
    bool launchError = false;
    bool missingHost = false;

    // Judged by the error alone, so a returned Outcome::failure still counts as success here.
    bool succeeded() const { return !error.has_value(); }
};

// Only these two exception types are caught; another one would escape into waitFor.
template <typename T> QCoro::Task<TaskOutcome<T>> capture(QCoro::Task<T> task) {
    TaskOutcome<T> outcome;
    try {
        outcome.value = co_await task;
    } catch (const SSHUploaderError& error) {
        outcome.error = error.description();
        outcome.missingHost = error.kind() == SSHUploaderError::Kind::missingHost;
    } catch (const ProcessLaunchError& error) {
        outcome.error = error.description();
        outcome.launchError = true;
    }
    co_return outcome;
}

// A task without a result reports true as its value. missingHost is not set here.
inline QCoro::Task<TaskOutcome<bool>> capture(QCoro::Task<> task) {
    TaskOutcome<bool> outcome;
    try {
        co_await task;
        outcome.value = true;
    } catch (const UserFacingError& error) {
        outcome.error = error.description();
        outcome.launchError = dynamic_cast<const ProcessLaunchError*>(&error) != nullptr;
    }
    co_return outcome;
}

template <typename T> TaskOutcome<T> outcomeOf(QCoro::Task<T>&& task) {
    return QCoro::waitFor(capture(std::move(task)));
}

inline TaskOutcome<bool> outcomeOf(QCoro::Task<>&& task) {
    return QCoro::waitFor(capture(std::move(task)));
}
