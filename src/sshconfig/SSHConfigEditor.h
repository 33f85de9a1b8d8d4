#pragma once

#include "SSHConfigHosts.h"
#include "SSHConfigLines.h"
#include "SSHConnectionDetails.h"
#include "SSHHostBlock.h"

#include <QStringList>
#include <optional>

// Adds, rewrites and deletes Host entries of one ssh config file (by default the
// user's ~/.ssh/config). HostName, User and Port are managed here; every other line
// of an entry is carried over. Results are finished sentences for the user: success
// begins with "Added ", "Saved " or "Deleted ", every failure differently.
class SSHConfigEditor {
public:
    struct SaveOutcome {
        QString message;
        bool saved = false;
        // The cleaned alias the entry was written under (set also when refused).
        QString alias;

        bool operator==(const SaveOutcome&) const = default;
    };

    struct DeleteOutcome {
        QString message;
        bool deleted = false;

        bool operator==(const DeleteOutcome&) const = default;
    };

    explicit SSHConfigEditor(QString configPath = SSHConfigHosts::defaultConfigPath());

    // Creates the folder (0700) and an empty file (0600) when missing; returns the file's path.
    QString ensureSSHConfig() const;

    // The entry's HostName, User and Port (empty where none); remoteDir is left empty
    // for the caller, which owns the per-host folders. Never fails.
    SSHConnectionDetails connectionDetails(const QString& alias) const;

    // originalHost: the alias being edited, or nullopt to add a new entry. knownHosts:
    // the aliases last read from the file, which a new or renamed alias must not be.
    SaveOutcome saveSSHConnection(std::optional<QString> originalHost, QString alias, QString hostName,
                                  QString user, QString port, const QStringList& knownHosts) const;

    // Removes the alias from every Host line naming it; an entry naming only this alias
    // goes entirely, up to the next Host or Match line.
    DeleteOutcome deleteSSHConnection(const QString& host) const;

    static QString sanitizeAlias(const QString& alias);
    // An optional sign and decimal digits within 64 bits.
    static bool isPortNumber(const QString& port);

    // The names after "Host" on a host line; empty for every other line.
    static QStringList hostNames(const QString& line);
    // The first entry whose Host line names alias, up to the next Host or Match line.
    static std::optional<SSHHostBlock> hostBlock(const QString& alias, const QStringList& lines);
    // The entry's text (lines joined by line feeds, none at the end). preservingFrom is
    // the old entry's lines, host line first, or empty when adding.
    static QString sshConfigBlock(const QString& alias, const QString& hostName, const QString& user,
                                  const QString& port, const QStringList& preservingFrom = {});
    static SSHConnectionDetails detailsFromBlock(const QString& alias, const SSHHostBlock& block);

    // The host line without the alias, other names and spacing as they were.
    static QString withoutName(const QString& hostLine, const QString& alias);
    // block's entry replaced by newBlock for alias; other names of its Host line keep
    // the old entry, which then follows the new one.
    static SSHConfigLines withBlockReplaced(const SSHConfigLines& config, const SSHHostBlock& block,
                                            const QString& alias, const QString& newBlock);
    // nullopt when no Host line names alias.
    static std::optional<SSHConfigLines> withHostRemoved(const SSHConfigLines& config, const QString& alias);

    static QString notTextMessage();
    static QString notFoundMessage(const QString& alias);

private:
    QString m_path;
};
