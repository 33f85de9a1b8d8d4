#include "SymbolIcon.h"

#include "IconFont.h"

#include <QHash>
#include <QPainter>

QString SymbolIcon::ligature(const QString& symbolName) {
    static const QHash<QString, QString> table = {
        {QStringLiteral("doc.on.clipboard"), QStringLiteral("content_paste")},
        {QStringLiteral("ellipsis"), QStringLiteral("more_horiz")},
        {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("sync")},
        {QStringLiteral("bolt.fill"), QStringLiteral("bolt")},
        {QStringLiteral("power"), QStringLiteral("power_settings_new")},
        {QStringLiteral("server.rack"), QStringLiteral("dns")},
        {QStringLiteral("checkmark"), QStringLiteral("check")},
    };
    return table.value(symbolName);
}

bool SymbolIcon::fontAvailable() {
    return IconFont::ensureLoaded();
}

QImage SymbolIcon::render(const QString& symbolName, int pixelSize, const QColor& color) {
    const QString text = ligature(symbolName);
    if (text.isEmpty() || !fontAvailable())
        return {};

    QImage image(pixelSize, pixelSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QFont font(IconFont::family());
    font.setPixelSize(pixelSize);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRect(0, 0, pixelSize, pixelSize), Qt::AlignCenter, text);
    return image;
}

QIcon SymbolIcon::icon(const QString& symbolName, const QColor& color) {
    QIcon icon;
    for (int size : {16, 22, 32, 48}) {
        const QImage image = render(symbolName, size, color);
        if (image.isNull())
            return {};
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}
