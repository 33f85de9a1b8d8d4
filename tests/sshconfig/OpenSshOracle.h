#pragma once

#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

// OpenSSH's own reading of a config file (ssh -G), for judging the editor by what ssh will
// really do rather than by how the editor reads the file.
namespace OpenSshOracle {

struct Resolution {
    bool accepted = false;
    // Every option as ssh -G prints it, one per line.
    QString options;

    bool operator==(const Resolution&) const = default;
};

inline Resolution resolve(const QString& configPath, const QString& name) {
    QProcess ssh;
    ssh.setStandardInputFile(QProcess::nullDevice());
    ssh.start(QStringLiteral("/usr/bin/ssh"),
              {QStringLiteral("-G"), QStringLiteral("-F"), configPath, QStringLiteral("--"), name});
    if (!ssh.waitForFinished(60000))
        return {};
    const bool accepted = ssh.exitStatus() == QProcess::NormalExit && ssh.exitCode() == 0;
    return {accepted, accepted ? QString::fromUtf8(ssh.readAllStandardOutput()) : QString()};
}

// The value ssh -G gives an option ("hostname", "user", "port").
inline QString option(const Resolution& resolution, const QString& key) {
    for (const QString& line : resolution.options.split(u'\n')) {
        if (line.startsWith(key + u' '))
            return line.mid(key.size() + 1);
    }
    return {};
}

// Every word of a text that could be a host name, found without reading it as a config:
// what ssh makes of each is compared before and after an edit.
inline QStringList candidateNames(const QString& text) {
    static const QRegularExpression separators(QStringLiteral("[\\s=#\"',]+"));
    static const QSet<QString> keywords{"host", "hostname", "user", "port", "match", "all", "include"};
    QSet<QString> names;
    for (const QString& word : text.split(separators, Qt::SkipEmptyParts)) {
        if (!word.contains(u'*') && !word.contains(u'?') && !word.startsWith(u'!') &&
            !keywords.contains(word.toLower()))
            names.insert(word);
    }
    QStringList sorted(names.begin(), names.end());
    sorted.sort();
    return sorted;
}

inline QMap<QString, Resolution> resolveAll(const QString& configPath, const QStringList& names) {
    QMap<QString, Resolution> result;
    for (const QString& name : names)
        result.insert(name, resolve(configPath, name));
    return result;
}

} // namespace OpenSshOracle
