#pragma once

#include <QList>
#include <QString>

// The files OpenSSH reads for one user config besides the file itself, found the way ssh
// finds them: each Include argument is a glob (libc's, with "~" expanded from HOME), a
// relative one taken inside ~/.ssh, included files' own Include lines followed in turn,
// wherever the line stands (ssh reads an included file even under a Host that does not
// apply). Nothing is run.
namespace SSHConfigIncludes {

struct File {
    QString path;
    // Decoded as UTF-8, invalid bytes replaced: enough to see keywords, never written back.
    QString text;
    // False when ssh would open it but we cannot read it (no permission, not a regular file).
    bool readable = true;
    // True when every Include that led here stands where it applies to every host: before
    // the first Host or Match line, or under "Host *" or "Match all". Under any other
    // section ssh reads the file but applies none of it.
    bool unconditional = true;

    bool operator==(const File&) const = default;
};

struct Result {
    // In the order ssh reads them, each file once.
    QList<File> files;
    // Set when following stopped early (nested past ssh's limit, or absurdly many files):
    // then files is not everything ssh would read.
    bool complete = true;
};

// The paths one Include argument names, sorted as glob sorts them; none when nothing matches.
QStringList expand(const QString& argument);

Result follow(const QString& configText);

} // namespace SSHConfigIncludes
