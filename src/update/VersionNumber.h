#pragma once

#include <QString>
#include <QVersionNumber>
#include <optional>

// Release versions as the update feed and the build write them: dotted whole
// numbers ("0.10.0"), compared part by part, missing parts counting as zero.
class VersionNumber {
public:
    VersionNumber() = delete;

    // Nothing but one to four dot-separated runs of digits; anything else
    // (suffixes, signs, blanks) is refused rather than guessed at.
    static std::optional<QVersionNumber> parse(const QString& text);

    // Negative, zero or positive as `a` is older than, equal to or newer than `b`;
    // both must parse.
    static int compare(const QVersionNumber& a, const QVersionNumber& b);
};
