#include "ClipboardWatcher.h"

#include "ImageSource.h"
#include "ImageSourceError.h"
#include "Pasteboard.h"

ClipboardWatcher::ClipboardWatcher(Pasteboard& pasteboard,
                                   std::function<void(QByteArray png, QString sha256)> onImage,
                                   QObject* parent)
    : QObject(parent)
    , m_pasteboard(pasteboard)
    , m_onImage(std::move(onImage))
    , m_lastChangeCount(pasteboard.changeCount()) {
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &ClipboardWatcher::tick);
}

ClipboardWatcher::~ClipboardWatcher() {
    stop();
}

void ClipboardWatcher::start() {
    stop();
    m_lastChangeCount = m_pasteboard.changeCount();
    m_running = true;
    m_pasteboard.setWatched(true);
    // A timer waking the program every second is pure cost where the system tells us.
    if (!m_pasteboard.announcesEveryChange())
        m_timer.start();
    // Queued, so a consumer that writes the clipboard is not re-entered from inside its own write.
    m_changedConnection =
        connect(&m_pasteboard, &Pasteboard::changed, this, &ClipboardWatcher::tick, Qt::QueuedConnection);
}

void ClipboardWatcher::stop() {
    if (m_running)
        m_pasteboard.setWatched(false);
    m_running = false;
    m_timer.stop();
    disconnect(m_changedConnection);
    m_changedConnection = {};
}

void ClipboardWatcher::tick() {
    // A change notification queued before stop() still arrives afterwards.
    if (!m_running)
        return;

    const qint64 changeCount = m_pasteboard.changeCount();
    if (changeCount == m_lastChangeCount)
        return;
    m_lastChangeCount = changeCount;
    std::optional<QByteArray> png = newImage();
    // A copy can be tens of megabytes; what is handed on holds its own reference. Let go before
    // handing on, as the consumer may end this watcher.
    m_pasteboard.release();
    if (!png)
        return;
    const QString fingerprint = ImageSource::hash(*png);
    if (m_lastHash == fingerprint)
        return;
    m_lastHash = fingerprint;
    m_onImage(*png, fingerprint);
}

std::optional<QByteArray> ClipboardWatcher::newImage() const {
    if (!ImageSource::clipboardHasImage(m_pasteboard))
        return std::nullopt;
    try {
        return ImageSource::clipboardPNGData(m_pasteboard);
    } catch (const ImageSourceError&) {
        // An unreadable image is skipped; the same change is not looked at again.
        return std::nullopt;
    }
}
