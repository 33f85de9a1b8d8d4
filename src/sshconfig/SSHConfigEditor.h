#pragma once

#include "SSHConfigHosts.h"
#include "SSHConfigLines.h"
#include "SSHConnectionDetails.h"
#include "SSHHostBlock.h"

#include <QCoroTask>
#include <QStringList>
#include <optional>

// Adds, rewrites and deletes Host entries of one ssh config file (by default the
// user's ~/.ssh/config). HostName, User and Port are managed here; every other line
// of an entry is carried over. Nothing is written that OpenSSH's own parser refuses.
// Results are finished sentences for the user: success begins with "Added ", "Saved "
// or "Deleted ", every failure differently. A success on which OpenSSH's check could not
// run says so in a second sentence. Saving and deleting wait for that check without
// blocking the thread; the file is written only if nobody changed it meanwhile.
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

    explicit SSHConfigEditor(QString configPath = SSHConfigHosts::defaultConfigPath(),
                             QString sshPath = QStringLiteral("/usr/bin/ssh"));

    // Creates the folder (0700) and an empty file (0600) when missing; returns the file's path.
    QString ensureSSHConfig() const;

    // The entry's HostName, User and Port (empty where none); remoteDir is left empty
    // for the caller, which owns the per-host folders. Never fails.
    SSHConnectionDetails connectionDetails(const QString& alias) const;

    // originalHost: the alias being edited, or nullopt to add a new entry. knownHosts:
    // the aliases last read from the file, which a new or renamed alias must not be.
    // A name typed anew is cleaned; the name of an edited entry left as it was is kept
    // exactly, so the user's own "ssh name" keeps working. A new entry goes before the
    // first Host or Match section that could also apply to it, so its values win.
    QCoro::Task<SaveOutcome> saveSSHConnection(std::optional<QString> originalHost, QString alias,
                                               QString hostName, QString user, QString port,
                                               QStringList knownHosts) const;

    // Removes the alias from every Host line naming it; an entry naming only this alias
    // goes whole, its Include lines too (they apply only while its Host line matches).
    // Blank lines and comments after its last setting (the next entry's heading) stay.
    QCoro::Task<DeleteOutcome> deleteSSHConnection(QString host) const;

    static QString sanitizeAlias(const QString& alias);
    // Decimal digits only, 1 to 65535: what OpenSSH accepts as a Port.
    static bool isPortNumber(const QString& port);
    // No white space and no quote characters: one word as OpenSSH reads a value.
    static bool isSingleWord(const QString& value);

    // The names after "Host" on a host line; empty for every other line.
    static QStringList hostNames(const QString& line);
    // The first entry whose Host line names alias.
    static std::optional<SSHHostBlock> hostBlock(const QString& alias, const QStringList& lines);
    // The end of the entry whose Host or Match line is lines[start] (see SSHHostBlock).
    static qsizetype entryEnd(const QStringList& lines, qsizetype start);
    // Where a new entry for alias goes: the first line of the heading of the first Host or
    // Match section that may apply to alias, or nullopt for the end of the file.
    static std::optional<qsizetype> insertionLine(const QString& alias, const QStringList& lines);
    // The entry's text (lines joined by line feeds, none at the end). preservingFrom is
    // the old entry's lines, host line first, or empty when adding.
    static QString sshConfigBlock(const QString& alias, const QString& hostName, const QString& user,
                                  const QString& port, const QStringList& preservingFrom = {});
    static SSHConnectionDetails detailsFromBlock(const QString& alias, const SSHHostBlock& block);

    // block's entry replaced by newBlock for alias; other names of its Host line keep
    // the old entry, which then follows the new one.
    static SSHConfigLines withBlockReplaced(const SSHConfigLines& config, const SSHHostBlock& block,
                                            const QString& alias, const QString& newBlock);
    // nullopt when no Host line names alias.
    static std::optional<SSHConfigLines> withHostRemoved(const SSHConfigLines& config, const QString& alias);

    static QString notTextMessage();
    static QString notFoundMessage(const QString& alias);

private:
    struct Vetting {
        std::optional<QString> refusal;
        // For the success message: empty, or a sentence saying the check did not run.
        QString note;
    };
    // OpenSSH's verdict on edited; original is the file as it is, which OpenSSH may
    // already refuse on its own.
    QCoro::Task<Vetting> vet(QString original, QString edited, QString alias) const;

    QString m_path;
    QString m_sshPath;
};
