/*
 * Passes the views' questions on to the Text functions; without a sign-in address, firstURL gives
 * an empty string and withoutURL the message untouched.
 */
#include "TextRules.h"

#include "ForeignText.h"
#include "Text.h"

QString TextRules::compactFilename(const QString& remotePath) const {
    return Text::compactFilename(remotePath);
}

QString TextRules::firstURL(const QString& message) const {
    return Text::signInURL(message).value_or(QString());
}

QString TextRules::withoutURL(const QString& message) const {
    const auto url = Text::signInURL(message);
    if (!url)
        return message;
    return QString(message).remove(*url).trimmed();
}
