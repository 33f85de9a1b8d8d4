#pragma once

#include <QString>
#include <optional>

// Asks OpenSSH's own parser (ssh -G) whether it accepts a config text, before that text
// replaces the user's file: a value it refuses makes every ssh command on the machine fail.
class OpenSSHConfigCheck {
public:
    explicit OpenSSHConfigCheck(QString sshPath = QStringLiteral("/usr/bin/ssh"));

    // The finished sentence when OpenSSH refuses text while resolving alias; nullopt when it
    // accepts it, and when the check cannot be made: ssh -G runs the command of every
    // Match exec line it reaches, so a text with one is not checked, and neither is one
    // when ssh cannot be started.
    std::optional<QString> rejection(const QString& text, const QString& alias) const;

    static bool hasMatchExec(const QString& text);

private:
    QString m_sshPath;
};
