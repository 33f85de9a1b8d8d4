#pragma once

#include <QStringList>

// The Host aliases of the user's ssh config, as offered for picking. Lines are read as
// OpenSSH reads them (Host=name, Host<tab>name, trailing comments), but Include is not
// followed and Match is not evaluated.
namespace SSHConfigHosts {

// ~/.ssh/config of the current HOME.
QString defaultConfigPath();

// Sorted like file names (case ignored, digit runs by value), without duplicates.
// Never fails: a missing, unreadable or non-UTF-8 file gives an empty list.
QStringList load();
QStringList load(const QString& configPath);

// The aliases of one config text, in the same order and with the same rules.
QStringList aliases(const QString& configText);

// An alias that a file included by the config defines (read-only for Ferrywick).
struct IncludedHost {
    QString alias;
    // Absolute path of the file whose Host line names it.
    QString file;

    bool operator==(const IncludedHost&) const = default;
};

// Both lists from one reading of the config.
struct Listing {
    // As load() gives them.
    QStringList aliases;
    // The aliases of the files the config includes, followed as ssh follows Include, and only
    // from files whose settings can apply (not under a Host or Match of one host). Aliases the
    // config itself lists, or an earlier included file, are left out. Sorted like load().
    QList<IncludedHost> included;
};
Listing list(const QString& configPath);

// Stable sort in the order file managers use for names.
void sortLikeFileNames(QStringList& names);

} // namespace SSHConfigHosts
