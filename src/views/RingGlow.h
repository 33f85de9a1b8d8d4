#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// A soft glow of rings around a round shape, outside it only, so that a translucent shape keeps
// its own tint. All rings are painted into one image: as separate Rectangles each ring would keep
// a pixmap of its own in the software scene graph, about 0.6 MB for the power button alone.
//
// The item covers the shape and the rings: the shape is the item's rect less `reach` on every
// side. Bind the item's geometry to the shape's and `reach` (see PowerButton.qml).
class RingGlow : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY appearanceChanged)
    Q_PROPERTY(qreal strength READ strength WRITE setStrength NOTIFY appearanceChanged)
    Q_PROPERTY(qreal blur READ blur WRITE setBlur NOTIFY appearanceChanged)
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY appearanceChanged)
    // How far the outermost ring reaches beyond the shape.
    Q_PROPERTY(qreal reach READ reach NOTIFY appearanceChanged)

public:
    static constexpr int layers = 6;

    explicit RingGlow(QQuickItem* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    qreal strength() const { return m_strength; }
    void setStrength(qreal strength);
    qreal blur() const { return m_blur; }
    void setBlur(qreal blur);
    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);
    qreal reach() const;

    void paint(QPainter* painter) override;

signals:
    void appearanceChanged();

private:
    // The width between one ring and the next.
    qreal step() const;
    // Sets a property, repainting when it changed.
    template <typename T> void assign(T& member, const T& value);

    QColor m_color = Qt::black;
    qreal m_strength = 0.3;
    qreal m_blur = 12;
    qreal m_cornerRadius = 10;
};
