/*
 * Walks the visual tree of a window to find items by name, and sends that window synthetic mouse
 * and key events. The click and typing methods report failure as false instead of failing a test,
 * so callers wrap them in a check, and a null item from a search can be passed straight on.
 */
#include "WindowDriver.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQuickTest/quicktest.h>

WindowDriver::WindowDriver(QQuickWindow* window)
    : m_window(window) {}

QQuickItem* WindowDriver::find(const QString& objectName, QQuickItem* scope) const {
    return search(scope ? scope : m_window->contentItem(), objectName, nullptr, {});
}

QQuickItem* WindowDriver::findWith(const QString& objectName, const char* property,
                                   const QVariant& value) const {
    return search(m_window->contentItem(), objectName, property, value);
}

QQuickItem* WindowDriver::search(QQuickItem* from, const QString& objectName, const char* property,
                                 const QVariant& value) const {
    // A hidden item ends the search of its whole branch.
    if (!from || !from->isVisible())
        return nullptr;
    // The starting item is tested before its children, so a scope can itself be the match.
    if (from->objectName() == objectName && (!property || from->property(property) == value))
        return from;
    const QList<QQuickItem*> children = from->childItems();
    for (QQuickItem* child : children) {
        if (QQuickItem* found = search(child, objectName, property, value))
            return found;
    }
    return nullptr;
}

bool WindowDriver::click(QQuickItem* item) const {
    if (!item || !item->isVisible() || !item->isEnabled())
        return false;
    // An item just made (a row a list has just gained) has its place only once its layout has
    // been polished; a click aimed before that lands where it will not be.
    if (QQuickTest::qIsPolishScheduled(m_window) && !QQuickTest::qWaitForPolish(m_window))
        return false;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    return true;
}

bool WindowDriver::typeInto(QQuickItem* field, const QString& text) const {
    // Without focus on the field, the keys would go to some other item.
    if (!click(field) || !field->hasActiveFocus())
        return false;
    // Keys are sent as Latin-1, so the text must keep to that range.
    for (const QChar character : text)
        QTest::keyClick(m_window, character.toLatin1());
    return true;
}
