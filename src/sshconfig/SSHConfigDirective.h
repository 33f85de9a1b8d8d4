#pragma once

#include <QList>
#include <QStringList>
#include <utility>

// One config line read the way OpenSSH reads it: the keyword ends at white space or "=",
// one "=" may stand between keyword and arguments, arguments are split at spaces and tabs
// (quotes group, a backslash escapes), and a word that begins with "#" ends the line.
struct SSHConfigDirective {
    // Lower case; empty for blank and comment lines.
    QString keyword;
    qsizetype keywordEnd = 0;
    // Unquoted values, and where each stands in the line as written: [first, second).
    QStringList arguments;
    QList<std::pair<qsizetype, qsizetype>> spans;

    static SSHConfigDirective parse(const QString& line);

    bool isSectionStart() const;
    // The line with every argument equal to name taken out, together with the gap before
    // it; the keyword, the other arguments, a trailing comment and all spacing stay.
    static QString withoutArgument(const QString& line, const QString& name);
};
