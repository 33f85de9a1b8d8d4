#include "ForeignText.h"

#include "Text.h"

#include <QRegularExpression>
#include <QUrl>

namespace Text {

std::optional<QString> signInURL(const QString& text) {
    // Almost every message has no link at all; those never build the expression below, which
    // would otherwise be compiled (and the pattern engine loaded) for the window's first status.
    static constexpr QLatin1StringView prefix("https://login.tailscale.com/");
    if (!text.contains(prefix))
        return std::nullopt;
    // Only the characters an address may hold, so nothing unusual rides along in the link.
    static const QRegularExpression candidate(
        QStringLiteral("https://login\\.tailscale\\.com/[A-Za-z0-9._~:/?#\\[\\]@!$&'()*+,;=%-]*"));
    QRegularExpressionMatchIterator matches = candidate.globalMatch(text);
    while (matches.hasNext()) {
        const QString url = trimCharacters(matches.next().captured(0), QStringLiteral(".,;)"));
        const QUrl parsed(url, QUrl::StrictMode);
        if (parsed.isValid() && parsed.scheme() == QLatin1String("https") &&
            parsed.host() == QLatin1String("login.tailscale.com") && parsed.userInfo().isEmpty() &&
            parsed.port() == -1)
            return url;
    }
    return std::nullopt;
}

QString withoutControlCharacters(const QString& text) {
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if (c.category() != QChar::Other_Control)
            kept.append(c);
    }
    return kept;
}

} // namespace Text
