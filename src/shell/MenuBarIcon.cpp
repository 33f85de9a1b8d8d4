#include "MenuBarIcon.h"

#include "DrawnIcon.h"
#include "SymbolIcon.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

const QColor& MenuBarIcon::onColor() {
    static const QColor color = QColor::fromRgbF(0.28f, 0.66f, 0.58f, 1.0f);
    return color;
}

const QColor& MenuBarIcon::onPulseColor() {
    static const QColor color = QColor::fromRgbF(0.40f, 0.85f, 0.76f, 1.0f);
    return color;
}

QString MenuBarIcon::defaultGlyphResource() {
    return QStringLiteral(":/ferrywick/resources/MenuBarIcon");
}

QIcon MenuBarIcon::image(ConnectionPhase phase, bool pulsing) {
    const QColor foreground = QGuiApplication::palette().color(QPalette::WindowText);
    QIcon icon;
    // 18 and 36 are the glyph at 1x and 2x; the rest are the sizes panels commonly ask for.
    for (int size : {16, 18, 22, 24, 32, 36, 48, 64})
        icon.addPixmap(QPixmap::fromImage(render(phase, pulsing, size, foreground)));
    // Desktops that recolour monochrome tray icons may do so for the uncoloured phases.
    icon.setIsMask(phase != ConnectionPhase::on);
    return icon;
}

QImage MenuBarIcon::render(ConnectionPhase phase, bool pulsing, int pixelSize, const QColor& templateColor,
                           const QString& glyphResource) {
    switch (phase) {
    case ConnectionPhase::off:
        return templateGlyph(pixelSize, templateColor, glyphResource);
    case ConnectionPhase::connecting: {
        const QImage ellipsis = SymbolIcon::render(QStringLiteral("ellipsis"), pixelSize, templateColor);
        return ellipsis.isNull() ? templateGlyph(pixelSize, templateColor, glyphResource) : ellipsis;
    }
    case ConnectionPhase::on:
        return tinted(templateGlyph(pixelSize, templateColor, glyphResource),
                      pulsing ? onPulseColor() : onColor());
    }
    return {};
}

QImage MenuBarIcon::templateGlyph(int pixelSize, const QColor& color, const QString& glyphResource) {
    // Drawn ahead at the sizes trays ask for (see the build); any other size is scaled from the
    // largest.
    QImage drawn = DrawnIcon::load(glyphResource, pixelSize);
    if (drawn.isNull()) {
        const QList<int> drawnSizes = DrawnIcon::sizes(glyphResource);
        const QImage largest =
            drawnSizes.isEmpty() ? QImage() : DrawnIcon::load(glyphResource, drawnSizes.last());
        if (!largest.isNull())
            drawn = largest.scaled(pixelSize, pixelSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (!drawn.isNull())
        return tinted(drawn, color);
    const QImage fallback = SymbolIcon::render(QStringLiteral("doc.on.clipboard"), pixelSize, color);
    if (!fallback.isNull())
        return fallback;
    QImage empty(pixelSize, pixelSize, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    return empty;
}

QImage MenuBarIcon::tinted(const QImage& glyph, const QColor& color) {
    QImage image = glyph.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // The colour replaces the ink and leaves the transparent parts transparent.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.fillRect(image.rect(), color);
    return image;
}
