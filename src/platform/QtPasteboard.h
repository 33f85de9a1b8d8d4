#pragma once

#include "Pasteboard.h"

#include <QHash>

class QClipboard;
class QMimeData;

// The Pasteboard over QClipboard's CLIPBOARD selection. On X11 (and XWayland) Qt
// learns of every owner change through XFixes, so dataChanged covers other programs' copies.
class QtPasteboard final : public Pasteboard {
    Q_OBJECT

public:
    // Uses the application's clipboard; needs a QGuiApplication.
    explicit QtPasteboard(QObject* parent = nullptr);

    qint64 changeCount() const override;
    QByteArray pngData() const override;
    QByteArray tiffData() const override;
    QByteArray otherImageData() const override;
    QStringList imageFilePaths() const override;
    bool writeText(const QString& text) override;
    void release() override;
    // Only on X11 does Qt hear of other programs' copies while none of our windows has focus.
    bool announcesEveryChange() const override;

protected:
    void watchedChanged() override;

private:
    // The clipboard's offer while it may be looked at; nullptr otherwise. Asking Qt for it
    // already asks the owner for its formats.
    const QMimeData* mimeData() const;
    // The bytes of one offered format, fetched once per clipboard change.
    QByteArray data(const QString& format) const;
    // The offered image/* formats other than PNG and TIFF, in offered order.
    QStringList otherImageFormats() const;

    QClipboard* m_clipboard;
    qint64 m_changeCount = 0;
    // Another program's data crosses the X server on every read; a large image is read by
    // several calls for one change.
    mutable QHash<QString, QByteArray> m_cache;
    mutable qint64 m_cachedChangeCount = -1;
    // The change whose content was looked at and let go.
    qint64 m_releasedChangeCount = -1;
};
