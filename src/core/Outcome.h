#pragma once

#include <QMetaType>
#include <QString>

// How a finished operation ended: `ok` decides, `message` is the sentence shown to the user.
struct Outcome {
    Q_GADGET
    Q_PROPERTY(bool ok MEMBER ok)
    Q_PROPERTY(QString message MEMBER message)

public:
    bool ok = false;
    QString message;

    static Outcome success(QString message) { return {true, std::move(message)}; }
    static Outcome failure(QString message) { return {false, std::move(message)}; }

    bool operator==(const Outcome&) const = default;
};
