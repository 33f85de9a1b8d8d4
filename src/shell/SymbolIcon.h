#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>

// The symbols the menus use, drawn from the Material Icons font. Symbol names are
// the ones the rest of the program speaks of ("power", "server.rack", ...).
class SymbolIcon {
public:
    // The Material Icons ligature for a symbol name; empty for an unknown name.
    static QString ligature(const QString& symbolName);

    // True once the Material Icons font is known to the font database.
    static bool fontAvailable();

    // The symbol in `color` on a transparent square; a null image when the font
    // or the symbol is missing.
    static QImage render(const QString& symbolName, int pixelSize, const QColor& color);

    // The symbol at the usual menu sizes, or an empty icon when it cannot be drawn.
    static QIcon icon(const QString& symbolName, const QColor& color);
};
