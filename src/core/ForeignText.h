#pragma once

#include <QString>

#include <optional>

// Rules for text that comes from elsewhere (a server's output, the clipboard) on its way to the
// user: what of it may become a link, and what may reach a terminal.
namespace Text {

// The first address in the text that is Tailscale's sign-in page (https://login.tailscale.com/…),
// the only address a message from a server may turn into a link; nullopt otherwise.
std::optional<QString> signInURL(const QString& text);

// The text without control characters (C0, DEL, C1), so that text from a server cannot move a
// terminal's cursor, recolour it or end a line early.
QString withoutControlCharacters(const QString& text);

} // namespace Text
