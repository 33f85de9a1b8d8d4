#include "SSHConfigLines.h"

SSHConfigLines SSHConfigLines::split(const QString& text) {
    SSHConfigLines result;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isLineBreak(text.at(i)))
            continue;
        const qsizetype breakLength =
            (text.at(i) == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ? 2 : 1;
        result.lines.append(text.mid(lineStart, i - lineStart));
        result.breaks.append(text.mid(i, breakLength));
        i += breakLength - 1;
        lineStart = i + 1;
    }
    if (lineStart < text.size()) {
        result.lines.append(text.mid(lineStart));
        result.breaks.append(QString());
    }
    return result;
}

bool SSHConfigLines::isLineBreak(QChar c) {
    switch (c.unicode()) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

QString SSHConfigLines::join() const {
    QString text;
    for (qsizetype i = 0; i < lines.size(); ++i)
        text += lines.at(i) + breaks.at(i);
    return text;
}

QString SSHConfigLines::newline() const {
    for (const QString& lineBreak : breaks) {
        if (!lineBreak.isEmpty())
            return lineBreak == QLatin1String("\r\n") ? lineBreak : QStringLiteral("\n");
    }
    return QStringLiteral("\n");
}

void SSHConfigLines::append(const QString& line, const QString& lineBreak) {
    // A line appended after an unterminated last line would otherwise merge into it.
    if (!breaks.isEmpty() && breaks.constLast().isEmpty())
        breaks.last() = newline();
    lines.append(line);
    breaks.append(lineBreak);
}

void SSHConfigLines::finishLike(const SSHConfigLines& original) {
    if (breaks.isEmpty())
        return;
    if (!original.endsWithBreak())
        breaks.last().clear();
    else if (breaks.constLast().isEmpty())
        breaks.last() = original.newline();
}
