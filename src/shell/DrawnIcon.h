#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QString>

// Icons drawn from their SVGs when the program is built (ferrywick_render_glyphs), kept as
// raw premultiplied RGBA pixels, one file a size: reading them needs neither an SVG renderer
// nor an image decoder, and so none of Qt's image format plugins.
namespace DrawnIcon {

// `<stem>-<size>.rgba`, as ferrywick_render_glyphs writes it.
QString path(const QString& stem, int size);

// The icon at `size`; null when it was not drawn at that size.
QImage load(const QString& stem, int size);

// The sizes the build drew `stem` at, smallest first.
QList<int> sizes(const QString& stem);

// Every drawn size of `stem` in one icon.
QIcon icon(const QString& stem);

} // namespace DrawnIcon
