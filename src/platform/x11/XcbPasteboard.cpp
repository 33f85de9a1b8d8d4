#include "XcbPasteboard.h"

#include "XcbSelectionReader.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

const QString pngMime = QStringLiteral("image/png");
const QString tiffMime = QStringLiteral("image/tiff");
const QString uriListMime = QStringLiteral("text/uri-list");

} // namespace

std::unique_ptr<XcbPasteboard> XcbPasteboard::connectTo(const QString& display) {
    return connectTo(display, ReadLimits());
}

std::unique_ptr<XcbPasteboard> XcbPasteboard::connectTo(const QString& display, ReadLimits limits) {
    std::unique_ptr<XcbPasteboard> pasteboard(new XcbPasteboard());
    XcbPasteboard* self = pasteboard.get();
    pasteboard->m_reader =
        XcbSelectionReader::connectTo(display, limits, [self](XcbSelectionReader::Offer offer) {
            // Queued to the pasteboard's thread; one still queued when the pasteboard is destroyed
            // is dropped with it.
            QMetaObject::invokeMethod(
                self, [self, offer = std::move(offer)]() mutable { self->offered(std::move(offer)); },
                Qt::QueuedConnection);
        });
    if (!pasteboard->m_reader)
        return nullptr;
    pasteboard->m_thread.setObjectName(QStringLiteral("X11 clipboard"));
    pasteboard->m_reader->moveToThread(&pasteboard->m_thread);
    pasteboard->m_thread.start();
    QMetaObject::invokeMethod(pasteboard->m_reader.get(), &XcbSelectionReader::start, Qt::QueuedConnection);
    return pasteboard;
}

XcbPasteboard::~XcbPasteboard() {
    if (!m_reader)
        return;
    // Ended on its own thread, where its notifier and timer live; the reader never waits for
    // this thread, so this cannot wait for ever.
    XcbSelectionReader* reader = m_reader.release();
    QMetaObject::invokeMethod(
        reader, [reader] { delete reader; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void XcbPasteboard::offered(XcbSelectionReader::Offer offer) {
    m_formats.clear();
    m_content.clear();
    m_pngSha256.clear();
    // Taken out of the offer, so that the bytes handed on have no other owner.
    if (offer.watchEpoch == m_watchEpoch && isWatched()) {
        m_formats = std::move(offer.formats);
        m_content = std::move(offer.content);
        m_pngSha256 = offer.pngSha256;
    }
    ++m_changeCount;
    emit changed();
}

bool XcbPasteboard::isFetching() const {
    return m_reader->isFetching();
}

qsizetype XcbPasteboard::bytesFetched() const {
    return m_reader->bytesFetched();
}

void XcbPasteboard::watchedChanged() {
    m_reader->setWatched(isWatched(), ++m_watchEpoch);
    if (!isWatched())
        release();
}

void XcbPasteboard::release() {
    m_formats.clear();
    m_content.clear();
    m_content.squeeze();
    m_pngSha256.clear();
}

qint64 XcbPasteboard::changeCount() const {
    return m_changeCount;
}

QByteArray XcbPasteboard::pngData() const {
    return m_content.value(pngMime);
}

QString XcbPasteboard::pngSha256() const {
    return m_pngSha256;
}

QByteArray XcbPasteboard::tiffData() const {
    return m_content.value(tiffMime);
}

QByteArray XcbPasteboard::otherImageData() const {
    return otherImageIn(m_formats, m_content);
}

QStringList XcbPasteboard::imageFilePaths() const {
    if (!m_content.contains(uriListMime))
        return {};
    return imageFilesInUriList(m_content.value(uriListMime));
}

bool XcbPasteboard::writeText(const QString& text) {
    // Until the reader knows the window Qt serves the clipboard from, it holds back the owner
    // change this write makes, so that our own write is not fetched back.
    const bool firstWrite = !m_reader->knowsOwnOwner();
    if (firstWrite)
        m_reader->ownWriteStarting();
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(text, QClipboard::Clipboard);
    const bool owns = clipboard->ownsClipboard();
    if (firstWrite)
        m_reader->ownWriteDone(owns);
    return owns;
}
