#include "SSHConfigIncludes.h"

#include "SSHConfigDirective.h"
#include "SSHConfigLines.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <glob.h>

namespace SSHConfigIncludes {

namespace {

// OpenSSH's READCONF_MAX_DEPTH: a file deeper than this is not read, ssh gives up instead.
constexpr int maxDepth = 16;
// Globs that include each other can name the same files over and over; ssh would read them
// all, we stop well before that costs anything.
constexpr int maxReads = 512;

struct Include {
    QString argument;
    bool unconditional = true;
};

bool appliesToEveryHost(const SSHConfigDirective& section) {
    if (section.keyword == QLatin1String("host"))
        return section.arguments == QStringList{QStringLiteral("*")};
    return section.arguments.size() == 1 && section.arguments.first().toLower() == QLatin1String("all");
}

QList<Include> includes(const QString& text) {
    QList<Include> found;
    bool unconditional = true;
    for (const QString& line : SSHConfigLines::split(text).lines) {
        const SSHConfigDirective directive = SSHConfigDirective::parse(line);
        if (directive.isSectionStart())
            unconditional = appliesToEveryHost(directive);
        else if (directive.keyword == QLatin1String("include"))
            for (const QString& argument : directive.arguments)
                found.append({argument, unconditional});
    }
    return found;
}

File readFile(const QString& path) {
    const QFileInfo info(path);
    // A FIFO or device would block the read (and ssh); a folder reads as empty to ssh.
    if (info.isDir())
        return {path, {}, true};
    if (!info.isFile())
        return {path, {}, false};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {path, {}, false};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {path, {}, false};
    return {path, QString::fromUtf8(bytes), true};
}

struct Walk {
    Result result;
    QSet<QString> seen;
    int reads = 0;

    void visit(const QString& text, int depth, bool unconditional) {
        for (const Include& include : includes(text)) {
            for (const QString& path : expand(include.argument)) {
                if (depth + 1 > maxDepth || ++reads > maxReads) {
                    result.complete = false;
                    return;
                }
                File file = readFile(path);
                file.unconditional = unconditional && include.unconditional;
                if (!seen.contains(path)) {
                    seen.insert(path);
                    result.files.append(file);
                } else if (file.unconditional) {
                    for (File& known : result.files)
                        known.unconditional = known.unconditional || known.path == path;
                }
                visit(file.text, depth + 1, file.unconditional);
                if (!result.complete)
                    return;
            }
        }
    }
};

} // namespace

QStringList expand(const QString& argument) {
    if (argument.isEmpty())
        return {};
    // ssh anchors a relative path in ~/.ssh and leaves the rest, "~" included, to glob.
    const bool anchored = argument.startsWith(u'/') || argument.startsWith(u'~');
    const QString pattern = anchored ? argument : QStringLiteral("~/.ssh/") + argument;
    glob_t matches{};
    const int status = ::glob(QFile::encodeName(pattern).constData(), GLOB_TILDE, nullptr, &matches);
    QStringList paths;
    if (status == 0) {
        for (size_t i = 0; i < matches.gl_pathc; ++i)
            paths.append(QFile::decodeName(matches.gl_pathv[i]));
    }
    ::globfree(&matches);
    return paths;
}

Result follow(const QString& configText) {
    Walk walk;
    walk.visit(configText, 0, true);
    return walk.result;
}

} // namespace SSHConfigIncludes
