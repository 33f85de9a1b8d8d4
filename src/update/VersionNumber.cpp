#include "VersionNumber.h"

#include <QRegularExpression>

std::optional<QVersionNumber> VersionNumber::parse(const QString& text) {
    // Six digits a part keep every part inside int, which QVersionNumber holds.
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{1,6}(\\.[0-9]{1,6}){0,3}$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    return QVersionNumber::fromString(text);
}

int VersionNumber::compare(const QVersionNumber& a, const QVersionNumber& b) {
    // Without normalising, QVersionNumber ranks 1.2 below 1.2.0.
    return QVersionNumber::compare(a.normalized(), b.normalized());
}
