#pragma once

#include <QString>
#include <optional>

// The small vocabularies that the state and the views share.

enum class StatusKind { ready, working, success, error };

enum class ConnectionPhase { off, connecting, on };

enum class AppPage { paste, hosts, settings, feedback };

struct ReadinessStatus {
    enum class Kind { unknown, checking, ready, failed };
    Kind kind = Kind::unknown;
    QString message; // only for failed

    static ReadinessStatus checking() { return {Kind::checking, {}}; }
    static ReadinessStatus ready() { return {Kind::ready, {}}; }
    static ReadinessStatus failed(const QString& message) { return {Kind::failed, message}; }

    bool operator==(const ReadinessStatus&) const = default;
};

struct ActivePanel {
    enum class Kind { editHost, hostPicker, addHost, recentUploads };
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

// The names the views use for these values.
QString toName(StatusKind kind);
QString toName(ConnectionPhase phase);
QString toName(AppPage page);
QString toName(ReadinessStatus::Kind kind);
QString toName(ActivePanel::Kind kind);
std::optional<AppPage> appPageFromName(const QString& name);
std::optional<ActivePanel::Kind> activePanelKindFromName(const QString& name);
