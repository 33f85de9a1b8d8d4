/*
 * Translates the shared enums to names and, for pages and panels, back again, through one table
 * per enum. An enumerator's value is its index in the table, so both directions rest on the same
 * order.
 */
#include "Vocabulary.h"

#include <array>

namespace {

// at() checks the bound: a value beyond the table throws std::out_of_range.
template <typename Enum, std::size_t N> QString nameOf(Enum value, const std::array<const char*, N>& names) {
    return QString::fromLatin1(names.at(std::size_t(value)));
}

// The match is exact, case included: "hosts" is found at index 1 and gives AppPage::hosts, while
// "Hosts" gives nullopt.
template <typename Enum, std::size_t N>
std::optional<Enum> valueOf(const QString& name, const std::array<const char*, N>& names) {
    for (std::size_t i = 0; i < N; ++i) {
        if (name == QLatin1String(names[i]))
            return Enum(i);
    }
    return std::nullopt;
}

// Entries must stay in the order of the enumerators; a swapped pair still compiles but yields
// wrong names.
constexpr std::array<const char*, 4> statusKindNames{"ready", "working", "success", "error"};
constexpr std::array<const char*, 3> phaseNames{"off", "connecting", "on"};
constexpr std::array<const char*, 4> pageNames{"paste", "hosts", "settings", "feedback"};
constexpr std::array<const char*, 4> readinessNames{"unknown", "checking", "ready", "failed"};
constexpr std::array<const char*, 4> panelNames{"editHost", "hostPicker", "addHost", "recentUploads"};

} // namespace

QString toName(StatusKind kind) {
    return nameOf(kind, statusKindNames);
}
QString toName(ConnectionPhase phase) {
    return nameOf(phase, phaseNames);
}
QString toName(AppPage page) {
    return nameOf(page, pageNames);
}
QString toName(ReadinessStatus::Kind kind) {
    return nameOf(kind, readinessNames);
}
QString toName(ActivePanel::Kind kind) {
    return nameOf(kind, panelNames);
}
std::optional<AppPage> appPageFromName(const QString& name) {
    return valueOf<AppPage>(name, pageNames);
}
std::optional<ActivePanel::Kind> activePanelKindFromName(const QString& name) {
    return valueOf<ActivePanel::Kind>(name, panelNames);
}
