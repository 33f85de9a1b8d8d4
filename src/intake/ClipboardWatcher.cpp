#include "ClipboardWatcher.h"

#include "ImageSource.h"
#include "ImageSourceError.h"
#include "Pasteboard.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

ClipboardWatcher::ClipboardWatcher(Pasteboard& pasteboard,
                                   std::function<void(QByteArray png, QString sha256)> onImage,
                                   QObject* parent)
    : QObject(parent)
    , m_pasteboard(pasteboard)
    , m_onImage(std::move(onImage))
    , m_lastChangeCount(pasteboard.changeCount()) {
    m_conversions.setMaxThreadCount(1);
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &ClipboardWatcher::tick);
}

ClipboardWatcher::~ClipboardWatcher() {
    stop();
    // Copies not yet begun are dropped; the one under way is waited for, so no decoder runs on
    // while the program winds down around it.
    m_conversions.clear();
    m_conversions.waitForDone();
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
    ++m_generation;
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
    std::optional<ClipboardImage> image = ImageSource::clipboardImage(m_pasteboard);
    // A copy can be tens of megabytes; what is converted holds its own reference.
    m_pasteboard.release();
    if (!image)
        return;

    // A PNG whose digest came with it needs no work on the conversion thread: it is handed on
    // now, unless an earlier copy is still being converted, which must go first.
    if (m_converting == 0 && !image->png.isEmpty() && !image->pngSha256.isEmpty()) {
        std::optional<Converted> converted = convert(*image);
        image.reset();
        ++m_converting;
        convertedOne(std::move(converted), m_generation);
        return;
    }

    auto* conversion = new QFutureWatcher<std::optional<Converted>>(this);
    const quint64 generation = m_generation;
    connect(conversion, &QFutureWatcherBase::finished, this, [this, conversion, generation] {
        conversion->deleteLater();
        convertedOne(conversion->future().takeResult(), generation);
    });
    ++m_converting;
    conversion->setFuture(
        QtConcurrent::run(&m_conversions, [image = std::move(*image)]() mutable -> std::optional<Converted> {
            // Taken out, so that the handed-on bytes have no other owner once they arrive.
            return convert(std::exchange(image, {}));
        }));
}

std::optional<ClipboardWatcher::Converted> ClipboardWatcher::convert(const ClipboardImage& image) {
    try {
        QByteArray png = ImageSource::pngData(image);
        // PNG bytes come back as they were copied; their hash may be known already.
        QString sha256 = !image.pngSha256.isEmpty() && png.isSharedWith(image.png) ? image.pngSha256
                                                                                   : ImageSource::hash(png);
        return Converted{std::move(png), std::move(sha256)};
    } catch (const ImageSourceError&) {
        // An unreadable image is skipped; the same change is not looked at again.
        return std::nullopt;
    }
}

void ClipboardWatcher::convertedOne(std::optional<Converted> converted, quint64 generation) {
    --m_converting;
    if (!converted || generation != m_generation || !m_running)
        return;
    if (m_lastHash == converted->sha256)
        return;
    m_lastHash = converted->sha256;
    m_onImage(std::move(converted->png), converted->sha256);
}
