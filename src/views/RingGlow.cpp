#include "RingGlow.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

RingGlow::RingGlow(QQuickItem* parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void RingGlow::setColor(const QColor& color) {
    if (color != m_color) {
        m_color = color;
        changed();
    }
}

void RingGlow::setStrength(qreal strength) {
    if (strength != m_strength) {
        m_strength = strength;
        changed();
    }
}

void RingGlow::setBlur(qreal blur) {
    if (blur != m_blur) {
        m_blur = blur;
        changed();
    }
}

void RingGlow::setCornerRadius(qreal radius) {
    if (radius != m_cornerRadius) {
        m_cornerRadius = radius;
        changed();
    }
}

qreal RingGlow::reach() const {
    return m_blur / layers * 0.75 * layers;
}

void RingGlow::changed() {
    emit appearanceChanged();
    update();
}

void RingGlow::paint(QPainter* painter) {
    const qreal margin = reach();
    const QRectF shape = QRectF(0, 0, width(), height()).adjusted(margin, margin, -margin, -margin);
    if (shape.isEmpty())
        return;
    const qreal step = m_blur / layers * 0.75;
    const qreal ringWidth = std::ceil(step);
    const qreal layerAlpha = m_color.alphaF() * m_strength * 1.6 / layers;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    for (int index = 0; index < layers; ++index) {
        const qreal grow = step * (index + 1);
        // A ring covers what the stacked layers from this one outwards would cover.
        const qreal alpha = 1 - std::pow(1 - layerAlpha, layers - index);
        const QRectF outer = shape.adjusted(-grow, -grow, grow, grow);
        const QRectF inner = outer.adjusted(ringWidth, ringWidth, -ringWidth, -ringWidth);
        const qreal radius = std::min(m_cornerRadius + grow, std::min(outer.width(), outer.height()) / 2);
        QPainterPath ring;
        ring.addRoundedRect(outer, radius, radius);
        if (!inner.isEmpty()) {
            const qreal innerRadius = std::max<qreal>(0, radius - ringWidth);
            ring.addRoundedRect(inner, innerRadius, innerRadius);
        }
        QColor ringColor = m_color;
        ringColor.setAlphaF(float(alpha));
        painter->setBrush(ringColor);
        painter->drawPath(ring);
    }
}
