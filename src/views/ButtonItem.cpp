/*
 * Implements a push button as a Qt Quick item: mouse, hover and key events drive the pressed,
 * hovered and focus state, while layOut() fits a background and a content item to the button's
 * size. A click is emitted when the mouse is released over the item or the space bar comes up,
 * provided the press still holds. Losing the mouse grab, the focus, visibility or the enabled
 * state drops the press without a click. Property setters signal only when the value changes.
 */
#include "ButtonItem.h"

#include <QCursor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

ButtonItem::ButtonItem(QQuickItem* parent)
    : QQuickItem(parent) {
    setActiveFocusOnTab(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);
    setCursor(Qt::ArrowCursor);
}

void ButtonItem::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged();
}

void ButtonItem::setHoverEnabled(bool enabled) {
    if (enabled == m_hoverEnabled)
        return;
    m_hoverEnabled = enabled;
    setAcceptHoverEvents(enabled);
    // With hover events off no leave event would clear the state, so it is cleared here.
    if (!enabled)
        setHovered(false);
    emit hoverEnabledChanged();
}

bool ButtonItem::hasVisualFocus() const {
    // As the controls do: the ring shows where the keyboard put the focus, not where a click did.
    return hasActiveFocus() &&
           (m_focusReason == Qt::TabFocusReason || m_focusReason == Qt::BacktabFocusReason ||
            m_focusReason == Qt::ShortcutFocusReason);
}

void ButtonItem::setFocusPolicy(Qt::FocusPolicy policy) {
    if (policy == m_focusPolicy)
        return;
    m_focusPolicy = policy;
    // Policies are bit sets: StrongFocus contains the TabFocus bit and passes as well. The click
    // bit is tested in mousePressEvent().
    setActiveFocusOnTab((policy & Qt::TabFocus) == Qt::TabFocus);
    emit focusPolicyChanged();
}

void ButtonItem::setContentItem(QQuickItem* item) {
    if (item == m_contentItem)
        return;
    // Runs before the member changes, because the old item is needed to cut its connections.
    adopt(m_contentItem, item, 0, &ButtonItem::implicitContentSizeChanged);
    m_contentItem = item;
    layOut();
    emit contentItemChanged();
    emit implicitContentSizeChanged();
}

void ButtonItem::setBackground(QQuickItem* item) {
    if (item == m_background)
        return;
    // A negative z puts the background behind the content item, which gets 0.
    adopt(m_background, item, -1, &ButtonItem::implicitBackgroundSizeChanged);
    m_background = item;
    layOut();
    emit backgroundChanged();
    emit implicitBackgroundSizeChanged();
}

void ButtonItem::adopt(QQuickItem* previous, QQuickItem* item, qreal z, void (ButtonItem::*sizeSignal)()) {
    if (previous)
        disconnect(previous, nullptr, this, nullptr);
    if (!item)
        return;
    item->setParentItem(this);
    // A z of zero counts as not set; an item that brings another value keeps it.
    if (qFuzzyIsNull(item->z()))
        item->setZ(z);
    // Width and height share one notifier, so a change of either makes bindings read the implicit
    // size again.
    connect(item, &QQuickItem::implicitWidthChanged, this, sizeSignal);
    connect(item, &QQuickItem::implicitHeightChanged, this, sizeSignal);
}

void ButtonItem::setPadding(qreal padding) {
    if (qFuzzyCompare(padding, m_padding))
        return;
    m_padding = padding;
    layOut();
    emit paddingChanged();
}

void ButtonItem::setPaddingSide(std::optional<qreal>& side, qreal padding) {
    // An unset side accepts any value, even one equal to the common padding, and holds its own
    // value from then on.
    if (side && qFuzzyCompare(*side, padding))
        return;
    side = padding;
    layOut();
    emit paddingChanged();
}

void ButtonItem::setLeftPadding(qreal padding) {
    setPaddingSide(m_leftPadding, padding);
}

void ButtonItem::setRightPadding(qreal padding) {
    setPaddingSide(m_rightPadding, padding);
}

void ButtonItem::setTopPadding(qreal padding) {
    setPaddingSide(m_topPadding, padding);
}

void ButtonItem::setBottomPadding(qreal padding) {
    setPaddingSide(m_bottomPadding, padding);
}

void ButtonItem::layOut() {
    // Setters run while the component is still being created; componentComplete() makes up for the
    // layouts skipped here.
    if (!isComponentComplete())
        return;
    if (m_background) {
        m_background->setPosition(QPointF(0, 0));
        m_background->setSize(size());
    }
    if (m_contentItem) {
        m_contentItem->setPosition(QPointF(leftPadding(), topPadding()));
        // Padding can exceed the button: a width of 10 with 8 on both sides gives -6, which
        // becomes 0.
        m_contentItem->setSize(QSizeF(qMax<qreal>(0, width() - leftPadding() - rightPadding()),
                                      qMax<qreal>(0, height() - topPadding() - bottomPadding())));
    }
}

void ButtonItem::setHovered(bool hovered) {
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    emit hoveredChanged();
}

void ButtonItem::setPressed(bool pressed) {
    if (pressed == m_pressed)
        return;
    m_pressed = pressed;
    emit pressedChanged();
}

void ButtonItem::setFocusReason(Qt::FocusReason reason) {
    const bool before = hasVisualFocus();
    m_focusReason = reason;
    if (hasVisualFocus() != before)
        emit visualFocusChanged();
}

void ButtonItem::hoverEnterEvent(QHoverEvent* event) {
    setHovered(m_hoverEnabled && isEnabled());
    // Hover is only observed here; ignoring the event leaves it available to other items.
    event->ignore();
}

void ButtonItem::hoverMoveEvent(QHoverEvent* event) {
    setHovered(m_hoverEnabled && isEnabled() && contains(event->position()));
    event->ignore();
}

void ButtonItem::hoverLeaveEvent(QHoverEvent* event) {
    setHovered(false);
    event->ignore();
}

void ButtonItem::mousePressEvent(QMouseEvent* event) {
    // The mouse reason gives the button focus without the visual focus ring.
    if ((m_focusPolicy & Qt::ClickFocus) == Qt::ClickFocus)
        forceActiveFocus(Qt::MouseFocusReason);
    setPressed(true);
    event->accept();
}

void ButtonItem::mouseMoveEvent(QMouseEvent* event) {
    // Dragging off the button releases it visually and dragging back presses it again, so the
    // place of the release decides about the click.
    setPressed(contains(event->position()));
    event->accept();
}

void ButtonItem::mouseReleaseEvent(QMouseEvent* event) {
    // Kept before the reset, because setPressed(false) clears it. Handlers of clicked() then
    // already see the button up. It is false when the press was dropped midway, for example by
    // disabling the button.
    const bool wasPressed = m_pressed;
    setPressed(false);
    event->accept();
    if (wasPressed && contains(event->position()))
        emit clicked();
}

// Another item, such as a surrounding Flickable, can take over the mouse; the release then never
// arrives here. After a normal release this changes nothing.
void ButtonItem::mouseUngrabEvent() {
    setPressed(false);
}

void ButtonItem::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Space) {
        event->ignore();
        return;
    }
    // Repeats of a held key are accepted, so they go no further, but do not press again after the
    // press was dropped.
    if (!event->isAutoRepeat())
        setPressed(true);
    event->accept();
}

void ButtonItem::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Space) {
        event->ignore();
        return;
    }
    event->accept();
    // A held key can also send repeated releases, which must not click. Without a press, as after
    // a focus change, the release is ignored too.
    if (event->isAutoRepeat() || !m_pressed)
        return;
    setPressed(false);
    emit clicked();
}

void ButtonItem::focusInEvent(QFocusEvent* event) {
    QQuickItem::focusInEvent(event);
    setFocusReason(event->reason());
}

void ButtonItem::focusOutEvent(QFocusEvent* event) {
    QQuickItem::focusOutEvent(event);
    // A press held on the space bar ends without a click when the focus leaves.
    setPressed(false);
    setFocusReason(event->reason());
}

void ButtonItem::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    // A disabled or hidden item may get no leave or release event, so both states are cleared
    // here.
    if ((change == ItemEnabledHasChanged || change == ItemVisibleHasChanged) && !data.boolValue) {
        setHovered(false);
        setPressed(false);
    }
}

void ButtonItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Child positions are relative to the button, so a move without a new size needs no layout.
    if (newGeometry.size() != oldGeometry.size())
        layOut();
}

void ButtonItem::componentComplete() {
    QQuickItem::componentComplete();
    layOut();
}
