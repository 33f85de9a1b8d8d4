#pragma once

#include "LaunchedProgram.h"

#include <QByteArray>
#include <QString>

// An account of its own for running the real program against the loopback test server.
// OpenSSH reads ~/.ssh/config from the home in the password database, never from $HOME,
// so pointing the real program's ssh at that server takes an account whose home we own.
// Only root can create it or act as it.
class BenchAccount {
public:
    static inline const QString name = QStringLiteral("ferrywick-bench");
    static inline const QString homePath = QStringLiteral("/var/tmp/ferrywick-bench");

    // Creates the account on first use. False with errorString() set when it cannot.
    bool ensure();
    // Empties the home and lays out HOME, the XDG folders and a private runtime folder.
    bool resetHome();
    // Writes a file below the home (its folders created on the way), owned by the account.
    bool writeFile(const QString& relativePath, const QByteArray& content, int mode = 0600);
    // Hands everything below the home to the account.
    bool ownEverything();

    LaunchedProgram::Account ids() const { return m_ids; }
    QString errorString() const { return m_error; }

private:
    bool fail(const QString& message);

    LaunchedProgram::Account m_ids;
    QString m_error;
};
