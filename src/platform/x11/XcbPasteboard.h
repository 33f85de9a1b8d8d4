#pragma once

#include "Pasteboard.h"
#include "XcbSelectionReader.h"

#include <QHash>
#include <QThread>

#include <memory>

// The Pasteboard over X11's CLIPBOARD selection. Other programs' copies are read by an
// XcbSelectionReader on a thread of its own, so that a copy is read as soon as it is announced
// and the window's thread waits for none of it; changed() is emitted here once the content is
// in. Writing goes through QClipboard, which keeps the selection served on Qt's own connection.
//
// Nothing is fetched while nobody watches. Only what decides the image is fetched, in the order
// ImageSource asks: image/png, then text/uri-list, image/tiff and other decodable image formats,
// stopping at the first usable one. Formats after it read as empty.
class XcbPasteboard final : public Pasteboard {
    Q_OBJECT

public:
    // Connects to the X display (empty: $DISPLAY). nullptr when it cannot be reached or has
    // no XFixes.
    static std::unique_ptr<XcbPasteboard> connectTo(const QString& display);
    static std::unique_ptr<XcbPasteboard> connectTo(const QString& display, ReadLimits limits);
    ~XcbPasteboard() override;

    qint64 changeCount() const override;
    QByteArray pngData() const override;
    QString pngSha256() const override;
    QByteArray tiffData() const override;
    QByteArray otherImageData() const override;
    QStringList imageFilePaths() const override;
    bool writeText(const QString& text) override;
    void release() override;

    // True while the content of a new owner is being fetched.
    bool isFetching() const;
    // How much of the fetch under way has arrived, the target being read included.
    qsizetype bytesFetched() const;

protected:
    void watchedChanged() override;

private:
    XcbPasteboard() = default;
    void offered(XcbSelectionReader::Offer offer);

    std::unique_ptr<XcbSelectionReader> m_reader;
    QThread m_thread;
    // Moves at every change of isWatched(): an offer fetched in an earlier period of watching,
    // or none, brings no content.
    quint64 m_watchEpoch = 0;
    qint64 m_changeCount = 0;
    QStringList m_formats;
    QHash<QString, QByteArray> m_content;
    QString m_pngSha256;
};
