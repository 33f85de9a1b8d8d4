/*
 * Paints a glow as nested rings in one pass. The setters go through assign(), which skips an equal
 * value and otherwise signals appearanceChanged and asks for a repaint, so bindings on reach
 * follow a new blur. paint() takes the item's rect less reach() as the shape, grows the rings
 * outwards from it, and draws nothing when no shape is left.
 */
#include "RingGlow.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

RingGlow::RingGlow(QQuickItem* parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

template <typename T> void RingGlow::assign(T& member, const T& value) {
    if (value == member)
        return;
    member = value;
    emit appearanceChanged();
    update();
}

void RingGlow::setColor(const QColor& color) {
    assign(m_color, color);
}

void RingGlow::setStrength(qreal strength) {
    assign(m_strength, strength);
}

void RingGlow::setBlur(qreal blur) {
    assign(m_blur, blur);
}

void RingGlow::setCornerRadius(qreal radius) {
    assign(m_cornerRadius, radius);
}

qreal RingGlow::step() const {
    // The default blur of 12 gives 12 / 6 * 0.75 = 1.5, and so a reach() of 9.
    return m_blur / layers * 0.75;
}

qreal RingGlow::reach() const {
    return step() * layers;
}

void RingGlow::paint(QPainter* painter) {
    const qreal margin = reach();
    const QRectF shape = QRectF(0, 0, width(), height()).adjusted(margin, margin, -margin, -margin);
    if (shape.isEmpty())
        return;
    const qreal step = this->step();
    const qreal ringWidth = std::ceil(step);
    // Opaque black at strength 0.3 gives 0.3 * 1.6 / 6 = 0.08 a layer: about 0.39 for the
    // innermost ring, 1 - 0.92^6, and 0.08 for the outermost.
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
        // Under the path's default odd-even fill this second rect cuts a hole, so only the band is
        // painted.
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
