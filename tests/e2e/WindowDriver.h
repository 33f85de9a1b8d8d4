#pragma once

#include <QPointer>
#include <QString>
#include <QVariant>

class QQuickItem;
class QQuickWindow;

// Finds the items of a live QQuickWindow by objectName and operates them the way a
// user does: mouse clicks at their place on screen and typed keys.
class WindowDriver {
public:
    explicit WindowDriver(QQuickWindow* window);

    // The first visible item of that name in the visual tree, optionally under `scope`
    // and optionally with a property of the given value; null when there is none.
    QQuickItem* find(const QString& objectName, QQuickItem* scope = nullptr) const;
    QQuickItem* findWith(const QString& objectName, const char* property, const QVariant& value) const;

    // Clicks the item's centre. False when the item is missing, hidden or disabled.
    bool click(QQuickItem* item) const;
    // Clicks the field, then types the text into it.
    bool typeInto(QQuickItem* field, const QString& text) const;

private:
    QQuickItem* search(QQuickItem* from, const QString& objectName, const char* property,
                       const QVariant& value) const;

    QPointer<QQuickWindow> m_window;
};
