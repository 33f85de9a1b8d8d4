#pragma once

#include <QStringList>

// The text of an ssh config split into lines, each remembering the line break that
// ended it, so that lines nobody edits are written back exactly as they were read.
// A carriage return followed by a line feed is one break.
struct SSHConfigLines {
    QStringList lines;
    // breaks[i] ended lines[i]; only the last one may be empty (no break at the end).
    QStringList breaks;

    bool operator==(const SSHConfigLines&) const = default;

    static SSHConfigLines split(const QString& text);
    static bool isLineBreak(QChar c);

    QString join() const;
    // The break new lines get: the file's first break, or a line feed.
    QString newline() const;
    bool endsWithBreak() const { return breaks.isEmpty() || !breaks.constLast().isEmpty(); }
    void append(const QString& line, const QString& lineBreak);
    // Makes the end of the text look like `original`'s: with or without a final break.
    void finishLike(const SSHConfigLines& original);
};
