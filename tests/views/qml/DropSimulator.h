#pragma once

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>

// Quick Test has no way to drag data from outside the window; this sends the
// window the same enter, move and drop events a drag from a file manager does.
class DropSimulator : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Drops the URLs on the centre of the item; answers whether the drop was accepted.
    Q_INVOKABLE bool dropUrls(QQuickItem* item, const QStringList& urls) {
        QMimeData mime;
        QList<QUrl> list;
        for (const QString& url : urls)
            list.append(QUrl(url));
        mime.setUrls(list);
        return drop(item, mime);
    }

    Q_INVOKABLE bool dropText(QQuickItem* item, const QString& text) {
        QMimeData mime;
        mime.setText(text);
        return drop(item, mime);
    }

    // Enters and leaves without dropping; answers whether the window took the drag.
    Q_INVOKABLE bool hoverUrls(QQuickItem* item, const QStringList& urls) {
        QMimeData mime;
        QList<QUrl> list;
        for (const QString& url : urls)
            list.append(QUrl(url));
        mime.setUrls(list);
        return enter(item, mime);
    }

    Q_INVOKABLE void leave(QQuickItem* item) {
        QDragLeaveEvent event;
        QCoreApplication::sendEvent(item->window(), &event);
    }

private:
    static QPoint centre(QQuickItem* item) {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

    static bool enter(QQuickItem* item, const QMimeData& mime) {
        QDragEnterEvent event(centre(item), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(item->window(), &event);
        if (!event.isAccepted())
            return false;
        QDragMoveEvent move(centre(item), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(item->window(), &move);
        return move.isAccepted();
    }

    static bool drop(QQuickItem* item, const QMimeData& mime) {
        if (!enter(item, mime))
            return false;
        QDropEvent event(centre(item), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(item->window(), &event);
        return event.isAccepted();
    }
};
