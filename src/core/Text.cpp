/*
 * Cleans, trims and decodes text for file names, links and remote paths. Most of it works on
 * UTF-16 units; mapCharacters alone walks whole user-perceived characters with ICU, so that an
 * accent or emoji is never split. The functions keep no state between calls apart from reused
 * iterators and patterns.
 */
#include "Text.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <memory>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace Text {

namespace {

bool isLetterOrNumber(UChar32 c) {
    // The numeric type also covers signs such as "½", not just decimal digits.
    return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) ||
           u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

} // namespace

QString mapCharacters(const QString& text, const QString& keep, QChar replacement) {
    if (text.isEmpty())
        return text;
    // ICU and QString both count UTF-16 units, so the iterator's boundaries can index text
    // directly.
    const icu::UnicodeString source(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    // Made once per thread: making one costs more than walking a name with it.
    thread_local const std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    if (!iterator)
        return text;
    icu::BreakIterator* it = iterator.get();
    it->setText(source);

    QString result;
    result.reserve(text.size());
    int32_t start = it->first();
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
        const QString cluster = text.mid(start, end - start);
        // A character is judged by its first scalar, as letters with combining marks are still letters.
        const UChar32 first = source.char32At(start);
        // Only a one-unit cluster can match keep, so a dash with a combining mark is replaced. A
        // multi-unit emoji becomes a single replacement.
        if (isLetterOrNumber(first) || (cluster.size() == 1 && keep.contains(cluster.at(0))))
            result += cluster;
        else
            result += replacement;
    }
    return result;
}

QString collapseRuns(QString text, QChar ch) {
    const QString pair(2, ch);
    // One pass may leave new pairs, hence the loop: five dashes become three, then two, then one.
    while (text.contains(pair))
        text.replace(pair, QString(ch));
    return text;
}

QString trimCharacters(const QString& text, const QString& chars) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && chars.contains(text.at(begin)))
        ++begin;
    while (end > begin && chars.contains(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

bool decodeUtf8Strict(const QByteArray& bytes, QString* out) {
    // Stateless makes a sequence cut off at the end an error instead of holding it for a later
    // call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion runs when the result is assigned to a QString, so hasError is meaningful only
    // after this line.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return false;
    // Reached only on success, so a failure leaves *out untouched; a null out just checks the
    // bytes.
    if (out)
        *out = std::move(text);
    return true;
}

std::optional<QString> firstURL(const QString& text) {
    static const QRegularExpression candidate(QStringLiteral("https?://[^\\s]+"),
                                              QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression withHost(QStringLiteral("^https?://[^\\s/?#]+"),
                                             QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = candidate.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // The match starts with "h", so only trailing punctuation is lost, such as the ")." closing a
    // sentence.
    const QString url = trimCharacters(match.captured(0), QStringLiteral(".,;)"));
    if (!withHost.match(url).hasMatch())
        return std::nullopt;
    return url;
}

QString compactFilename(const QString& remotePath) {
    // Skipping empty parts ignores a trailing slash: "/srv/shots/screenshot-0917.png/" gives
    // "0917.png". A path of slashes alone has no pieces and is returned as it is.
    const QStringList pieces = remotePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return remotePath;
    QString name = pieces.last();
    const QString prefix = QStringLiteral("screenshot-");
    if (name.startsWith(prefix))
        name.remove(0, prefix.size());
    return name;
}

} // namespace Text
