#pragma once

#include <QString>
#include <optional>

namespace Text {

// White space and line breaks removed from both ends.
inline QString trimmed(const QString& text) {
    return text.trimmed();
}

// Maps each user-perceived character: letters and numbers (Unicode) stay, as do
// the characters of `keep`; every other character becomes `replacement`.
QString mapCharacters(const QString& text, const QString& keep, QChar replacement);

// Collapses every run of `ch` into one.
QString collapseRuns(QString text, QChar ch);

// Removes the characters of `chars` from both ends.
QString trimCharacters(const QString& text, const QString& chars);

// Strict UTF-8 decoding: false for any invalid byte sequence (never U+FFFD).
bool decodeUtf8Strict(const QByteArray& bytes, QString* out);

// The first http or https address in the text, without the punctuation that ends the
// sentence around it; nullopt when there is none or it names no host.
std::optional<QString> firstURL(const QString& text);

// A remote path as lists show it: its last component without the "screenshot-" prefix.
QString compactFilename(const QString& remotePath);

} // namespace Text
