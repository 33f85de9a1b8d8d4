#pragma once

#include "Vocabulary.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>

// The tray icon for each connection phase. No instances: a group of drawing operations.
class MenuBarIcon {
public:
    MenuBarIcon() = delete;

    static const QColor& onColor();
    static const QColor& onPulseColor();

    // The glyph's logical size, in device-independent pixels.
    static constexpr int glyphSize = 18;

    // The glyph as drawn at build time (see DrawnIcon), at each size of the tray icon.
    static QString defaultGlyphResource();

    // The icon shown in the tray, at the sizes trays ask for.
    static QIcon image(ConnectionPhase phase, bool pulsing);

    // One size of that icon as pixels. Glyphs without a colour of their own are
    // drawn in `templateColor`, standing in for the panel's foreground colour.
    static QImage render(ConnectionPhase phase, bool pulsing, int pixelSize, const QColor& templateColor,
                         const QString& glyphResource = defaultGlyphResource());

private:
    static QImage templateGlyph(int pixelSize, const QColor& color, const QString& glyphResource);
    static QImage tinted(const QImage& glyph, const QColor& color);
};
