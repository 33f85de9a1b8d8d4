#include "SSHConfigPatterns.h"

#include <QRegularExpression>

namespace {

// A comma-separated list as Match host takes it: a "!" entry that matches rules the name out.
bool matchesList(const QString& name, const QString& list) {
    bool matched = false;
    for (const QString& entry : list.split(u',', Qt::SkipEmptyParts)) {
        if (entry.startsWith(u'!')) {
            if (SSHConfigPatterns::matches(name, entry.mid(1)))
                return false;
        } else if (SSHConfigPatterns::matches(name, entry)) {
            matched = true;
        }
    }
    return matched;
}

bool takesNoValue(const QString& criterion) {
    return criterion == QLatin1String("all") || criterion == QLatin1String("canonical") ||
           criterion == QLatin1String("final");
}

} // namespace

namespace SSHConfigPatterns {

bool matches(const QString& name, const QString& pattern) {
    QString expression = QStringLiteral("\\A");
    for (const QChar c : pattern) {
        if (c == u'*')
            expression += QStringLiteral(".*");
        else if (c == u'?')
            expression += u'.';
        else
            expression += QRegularExpression::escape(QString(c));
    }
    expression += QStringLiteral("\\z");
    return QRegularExpression(expression, QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::DotMatchesEverythingOption)
        .match(name)
        .hasMatch();
}

bool mayApply(const SSHConfigDirective& sectionStart, const QString& name) {
    const QStringList& words = sectionStart.arguments;
    if (sectionStart.keyword == QLatin1String("host")) {
        bool matched = false;
        for (const QString& pattern : words) {
            if (pattern.startsWith(u'!')) {
                if (matches(name, pattern.mid(1)))
                    return false;
            } else if (matches(name, pattern)) {
                matched = true;
            }
        }
        return matched;
    }
    if (sectionStart.keyword != QLatin1String("match"))
        return false;
    for (qsizetype i = 0; i < words.size(); ++i) {
        QString criterion = words.at(i).toLower();
        const bool negated = criterion.startsWith(u'!');
        if (negated)
            criterion.remove(0, 1);
        if (takesNoValue(criterion))
            continue;
        if (i + 1 >= words.size())
            break;
        const QString value = words.at(++i);
        if (criterion == QLatin1String("host") || criterion == QLatin1String("originalhost")) {
            if (matchesList(name, value) == negated)
                return false;
        }
    }
    return true;
}

} // namespace SSHConfigPatterns
