#pragma once

#include "BenchAccount.h"
#include "LastUpload.h"
#include "LaunchedProgram.h"
#include "Settings.h"

#include <QList>
#include <QString>

class SshServer;

// The real program's home under the benchmark account, as a user who has used it for a while
// leaves it: ~/.ssh/config names the loopback test server, the settings file picks it, and the
// history is full. Only root can prepare it (see BenchAccount).
class ProgramHome {
public:
    static constexpr int fullHistory = 100;

    explicit ProgramHome(const SshServer& server);

    // Creates the account; false with errorString() set when this process is not root.
    bool prepare();
    // Empties the home and writes it afresh from `settings` (its host set to the test server).
    bool reset(Settings settings, bool pasteModeOn);
    // A file below the home, the account's own.
    bool writeFile(const QString& relativePath, const QByteArray& content) {
        return m_account.writeFile(relativePath, content, 0644);
    }
    // Empties the home and leaves it so.
    bool clear() { return m_account.resetHome(); }
    // The settings file below `home`, as the program writes it, with a full history.
    static void writeSettingsFile(const QString& home, const Settings& settings, bool pasteModeOn);

    QString path() const { return BenchAccount::homePath; }
    LaunchedProgram::Account account() const { return m_account.ids(); }
    QString errorString() const { return m_account.errorString(); }
    // What the program's ssh, scp and sftp are given for the test server, as the account.
    Settings settings() const { return m_settings; }

    // `count` uploads of `host`, newest first, as the program stores them.
    static QList<LastUpload> history(int count, const QString& host);

private:
    QByteArray clientKey() const;
    QByteArray sshConfig() const;

    const SshServer& m_server;
    BenchAccount m_account;
    Settings m_settings = Settings::defaults();
};
