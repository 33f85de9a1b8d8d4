#pragma once

#include "Outcome.h"

#include <QMetaEnum>
#include <QObject>
#include <QString>
#include <optional>

// The small vocabularies that the state and the views share. Their names for the
// views are the enumerators' own names, read from the meta-object.
namespace Vocabulary {
Q_NAMESPACE

enum class StatusKind { ready, working, success, error };
Q_ENUM_NS(StatusKind)

enum class ConnectionPhase { off, connecting, on };
Q_ENUM_NS(ConnectionPhase)

enum class AppPage { paste, hosts, settings, feedback };
Q_ENUM_NS(AppPage)

} // namespace Vocabulary

using Vocabulary::AppPage;
using Vocabulary::ConnectionPhase;
using Vocabulary::StatusKind;

struct ReadinessStatus {
    Q_GADGET
    Q_PROPERTY(Kind kind MEMBER kind)
    Q_PROPERTY(QString message MEMBER message)

public:
    enum class Kind { unknown, checking, ready, failed };
    Q_ENUM(Kind)

    Kind kind = Kind::unknown;
    QString message; // only for failed

    static ReadinessStatus checking() { return {Kind::checking, {}}; }
    static ReadinessStatus ready() { return {Kind::ready, {}}; }
    static ReadinessStatus failed(const QString& message) { return {Kind::failed, message}; }
    static ReadinessStatus of(const Outcome& test) { return test.ok ? ready() : failed(test.message); }

    bool operator==(const ReadinessStatus&) const = default;
};

struct ActivePanel {
    Q_GADGET

public:
    enum class Kind { editHost, hostPicker, addHost, recentUploads };
    Q_ENUM(Kind)

    Kind kind = Kind::hostPicker;
    QString host; // only for editHost

    bool operator==(const ActivePanel& other) const {
        return kind == other.kind && (kind != Kind::editHost || host == other.host);
    }
};

// connecting while a paste-mode test runs, else on while paste mode is on, else off.
inline ConnectionPhase connectionPhase(bool isConnecting, bool isOn) {
    if (isConnecting)
        return ConnectionPhase::connecting;
    return isOn ? ConnectionPhase::on : ConnectionPhase::off;
}

// The name the views use for a value.
template <typename Enum> QString toName(Enum value) {
    return QString::fromLatin1(QMetaEnum::fromType<Enum>().valueToKey(int(value)));
}

// The value of a name; nullopt for a name the vocabulary does not have.
template <typename Enum> std::optional<Enum> fromName(const QString& name) {
    bool ok = false;
    const int value = QMetaEnum::fromType<Enum>().keyToValue(name.toLatin1().constData(), &ok);
    return ok ? std::optional(Enum(value)) : std::nullopt;
}
