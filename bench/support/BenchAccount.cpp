/*
 * Prepares a separate system account, with a home that is rebuilt from nothing, for running a
 * program under another user. ensure() has to succeed first, because it stores the user and group
 * ids that the later steps give to the files. resetHome() and writeFile() work as root and then
 * both call ownEverything() to pass the results on. A step that fails stores its message and
 * returns false.
 */
#include "BenchAccount.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

bool BenchAccount::fail(const QString& message) {
    m_error = message;
    return false;
}

bool BenchAccount::ensure() {
    if (::geteuid() != 0)
        return fail(QStringLiteral("only root can run the program as another account"));
    const QByteArray account = name.toLocal8Bit();
    // A second lookup, not useradd's exit code, decides whether the account exists, so a useradd
    // that failed to start or ran past 60 seconds is caught there as well.
    if (!::getpwnam(account.constData())) {
        QProcess useradd;
        useradd.setProcessChannelMode(QProcess::MergedChannels);
        useradd.start(QStringLiteral("/usr/sbin/useradd"),
                      {QStringLiteral("--system"), QStringLiteral("--home-dir"), homePath,
                       QStringLiteral("--shell"), QStringLiteral("/usr/sbin/nologin"), name});
        useradd.waitForFinished(60000);
        if (!::getpwnam(account.constData()))
            return fail(QStringLiteral("useradd failed: ") + QString::fromLocal8Bit(useradd.readAll()));
    }
    const passwd* entry = ::getpwnam(account.constData());
    // The home is emptied on every run: it must be the folder made for this, nothing else.
    if (QString::fromLocal8Bit(entry->pw_dir) != homePath)
        return fail(QStringLiteral("%1 has the home %2, not %3")
                        .arg(name, QString::fromLocal8Bit(entry->pw_dir), homePath));
    m_ids = {entry->pw_uid, entry->pw_gid};
    return true;
}

bool BenchAccount::resetHome() {
    QDir home(homePath);
    if (home.exists() && !home.removeRecursively())
        return fail(QStringLiteral("cannot empty ") + homePath);
    // mkdir creates a single level, so the home comes before its subfolders. It also fails on a
    // folder that already exists, which is why the old home must be gone by now.
    for (const QString& folder :
         {homePath, homePath + QStringLiteral("/.config"), homePath + QStringLiteral("/.cache"),
          homePath + QStringLiteral("/run"), homePath + QStringLiteral("/.ssh")}) {
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0)
            return fail(QStringLiteral("cannot create ") + folder);
    }
    return ownEverything();
}

bool BenchAccount::writeFile(const QString& relativePath, const QByteArray& content, int mode) {
    const QString path = homePath + QLatin1Char('/') + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        return fail(QStringLiteral("cannot write ") + path);
    // Closing flushes what QFile still buffers before the mode changes. The chmod sets the mode
    // exactly, also on a file that already existed.
    file.close();
    ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
    // The whole tree is handed over, not just this file, since mkpath may have created parent
    // folders that belong to root.
    return ownEverything();
}

bool BenchAccount::ownEverything() {
    // The iterator yields only what lies below the home, so the home itself is added first. Hidden
    // entries are needed for .ssh and .config.
    QStringList paths{homePath};
    QDirIterator it(homePath, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next();
    for (const QString& path : paths) {
        // lchown changes a symbolic link itself, so a link in the home does not hand over its
        // target elsewhere.
        if (::lchown(QFile::encodeName(path).constData(), m_ids.uid, m_ids.gid) != 0)
            return fail(QStringLiteral("cannot hand %1 to %2").arg(path, name));
    }
    return true;
}
