#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <optional>

// A button made of plain Qt Quick: hover, press, click by mouse or the space bar, focus by Tab
// and by click, and whether the focus came from the keyboard (visualFocus), with a content item
// laid out inside its padding over a background. The views' buttons build on it (PlainButton.qml)
// instead of the controls' AbstractButton, so that the window's first page loads neither Qt Quick
// Controls nor its templates and style, several megabytes of code and types it would otherwise
// keep resident.
class ButtonItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool hovered READ isHovered NOTIFY hoveredChanged)
    Q_PROPERTY(bool hoverEnabled READ hoverEnabled WRITE setHoverEnabled NOTIFY hoverEnabledChanged)
    Q_PROPERTY(bool pressed READ isPressed NOTIFY pressedChanged)
    Q_PROPERTY(bool visualFocus READ hasVisualFocus NOTIFY visualFocusChanged)
    Q_PROPERTY(Qt::FocusPolicy focusPolicy READ focusPolicy WRITE setFocusPolicy NOTIFY focusPolicyChanged)
    Q_PROPERTY(QQuickItem* contentItem READ contentItem WRITE setContentItem NOTIFY contentItemChanged)
    Q_PROPERTY(QQuickItem* background READ background WRITE setBackground NOTIFY backgroundChanged)
    Q_PROPERTY(qreal padding READ padding WRITE setPadding NOTIFY paddingChanged)
    Q_PROPERTY(qreal leftPadding READ leftPadding WRITE setLeftPadding NOTIFY paddingChanged)
    Q_PROPERTY(qreal rightPadding READ rightPadding WRITE setRightPadding NOTIFY paddingChanged)
    Q_PROPERTY(qreal topPadding READ topPadding WRITE setTopPadding NOTIFY paddingChanged)
    Q_PROPERTY(qreal bottomPadding READ bottomPadding WRITE setBottomPadding NOTIFY paddingChanged)
    Q_PROPERTY(qreal implicitContentWidth READ implicitContentWidth NOTIFY implicitContentSizeChanged)
    Q_PROPERTY(qreal implicitContentHeight READ implicitContentHeight NOTIFY implicitContentSizeChanged)
    Q_PROPERTY(
        qreal implicitBackgroundWidth READ implicitBackgroundWidth NOTIFY implicitBackgroundSizeChanged)
    Q_PROPERTY(
        qreal implicitBackgroundHeight READ implicitBackgroundHeight NOTIFY implicitBackgroundSizeChanged)

public:
    explicit ButtonItem(QQuickItem* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    bool isHovered() const { return m_hovered; }
    bool hoverEnabled() const { return m_hoverEnabled; }
    void setHoverEnabled(bool enabled);
    bool isPressed() const { return m_pressed; }
    bool hasVisualFocus() const;
    Qt::FocusPolicy focusPolicy() const { return m_focusPolicy; }
    void setFocusPolicy(Qt::FocusPolicy policy);

    QQuickItem* contentItem() const { return m_contentItem; }
    void setContentItem(QQuickItem* item);
    QQuickItem* background() const { return m_background; }
    void setBackground(QQuickItem* item);

    qreal padding() const { return m_padding; }
    void setPadding(qreal padding);
    qreal leftPadding() const { return m_leftPadding.value_or(m_padding); }
    void setLeftPadding(qreal padding);
    qreal rightPadding() const { return m_rightPadding.value_or(m_padding); }
    void setRightPadding(qreal padding);
    qreal topPadding() const { return m_topPadding.value_or(m_padding); }
    void setTopPadding(qreal padding);
    qreal bottomPadding() const { return m_bottomPadding.value_or(m_padding); }
    void setBottomPadding(qreal padding);

    qreal implicitContentWidth() const { return m_contentItem ? m_contentItem->implicitWidth() : 0; }
    qreal implicitContentHeight() const { return m_contentItem ? m_contentItem->implicitHeight() : 0; }
    qreal implicitBackgroundWidth() const { return m_background ? m_background->implicitWidth() : 0; }
    qreal implicitBackgroundHeight() const { return m_background ? m_background->implicitHeight() : 0; }

signals:
    void clicked();
    void textChanged();
    void hoveredChanged();
    void hoverEnabledChanged();
    void pressedChanged();
    void visualFocusChanged();
    void focusPolicyChanged();
    void contentItemChanged();
    void backgroundChanged();
    void paddingChanged();
    void implicitContentSizeChanged();
    void implicitBackgroundSizeChanged();

protected:
    void hoverEnterEvent(QHoverEvent* event) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void componentComplete() override;

private:
    void setHovered(bool hovered);
    void setPressed(bool pressed);
    void setFocusReason(Qt::FocusReason reason);
    void setPaddingSide(std::optional<qreal>& side, qreal padding);
    // Places the background over the whole button and the content inside the padding.
    void layOut();
    // Makes item a child drawn by this button; the previous one is let go.
    void adopt(QQuickItem* previous, QQuickItem* item, qreal z, void (ButtonItem::*sizeSignal)());

    QString m_text;
    bool m_hovered = false;
    bool m_hoverEnabled = true;
    bool m_pressed = false;
    Qt::FocusPolicy m_focusPolicy = Qt::StrongFocus;
    Qt::FocusReason m_focusReason = Qt::OtherFocusReason;
    QPointer<QQuickItem> m_contentItem;
    QPointer<QQuickItem> m_background;
    qreal m_padding = 0;
    std::optional<qreal> m_leftPadding;
    std::optional<qreal> m_rightPadding;
    std::optional<qreal> m_topPadding;
    std::optional<qreal> m_bottomPadding;
};
