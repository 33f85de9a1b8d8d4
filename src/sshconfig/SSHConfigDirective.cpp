#include "SSHConfigDirective.h"

namespace {

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f';
}

bool isArgumentGap(QChar c) {
    return c == u' ' || c == u'\t';
}

} // namespace

SSHConfigDirective SSHConfigDirective::parse(const QString& line) {
    SSHConfigDirective directive;
    qsizetype end = line.size();
    while (end > 0 && isBlank(line.at(end - 1)))
        --end;
    qsizetype i = 0;
    while (i < end && isBlank(line.at(i)))
        ++i;
    const qsizetype keywordStart = i;
    while (i < end && !isBlank(line.at(i)) && line.at(i) != u'=')
        ++i;
    const QString keyword = line.mid(keywordStart, i - keywordStart);
    if (keyword.isEmpty() || keyword.startsWith(u'#'))
        return directive;
    directive.keyword = keyword.toLower();
    directive.keywordEnd = i;

    while (i < end && isBlank(line.at(i)))
        ++i;
    if (i < end && line.at(i) == u'=') {
        ++i;
        while (i < end && isBlank(line.at(i)))
            ++i;
    }

    while (i < end) {
        if (isArgumentGap(line.at(i))) {
            ++i;
            continue;
        }
        if (line.at(i) == u'#')
            break;
        const qsizetype start = i;
        QString value;
        QChar quote;
        for (; i < end; ++i) {
            const QChar c = line.at(i);
            if (c == u'\\' && i + 1 < end) {
                const QChar next = line.at(i + 1);
                if (next == u'\'' || next == u'"' || next == u'\\' || (quote.isNull() && next == u' ')) {
                    value += next;
                    ++i;
                    continue;
                }
            }
            if (quote.isNull() && isArgumentGap(c))
                break;
            if (quote.isNull() && (c == u'"' || c == u'\'')) {
                quote = c;
                continue;
            }
            if (!quote.isNull() && c == quote) {
                quote = QChar();
                continue;
            }
            value += c;
        }
        directive.arguments.append(value);
        directive.spans.append({start, i});
    }
    return directive;
}

bool SSHConfigDirective::isSectionStart() const {
    return keyword == QLatin1String("host") || keyword == QLatin1String("match");
}

QString SSHConfigDirective::withoutArgument(const QString& line, const QString& name) {
    QString result = line;
    for (;;) {
        const SSHConfigDirective directive = parse(result);
        const qsizetype index = directive.arguments.indexOf(name);
        if (index < 0)
            return result;
        const qsizetype from = index == 0 ? directive.keywordEnd : directive.spans.at(index - 1).second;
        result.remove(from, directive.spans.at(index).second - from);
    }
}
