#include "WaylandDataControlPasteboard.h"

#include "DataControlGlobals.h"
#include "PipeWriter.h"
#include "WaylandRoundtrip.h"

#include <QDeadlineTimer>
#include <QSocketNotifier>

#include <wayland-client.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

const QString pngMime = QStringLiteral("image/png");
const QString tiffMime = QStringLiteral("image/tiff");
const QString uriListMime = QStringLiteral("text/uri-list");

// The names under which programs on Wayland and, through XWayland, on X11 ask for plain text.
const char* const textMimeTypes[] = {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "STRING",
                                     "TEXT"};

// Setting up answers within this time or the compositor counts as unreachable.
constexpr auto setUpLimit = 2s;
// A reader gets this long to take the text we serve.
constexpr auto sendLimit = 5s;

} // namespace

const DataControlProtocol::DeviceListener WaylandDataControlPasteboard::s_deviceListener = {
    &onDataOffer, &onSelection, &onFinished, &onPrimarySelection};
const DataControlProtocol::SourceListener WaylandDataControlPasteboard::s_sourceListener = {&onSend,
                                                                                            &onCancelled};
const DataControlProtocol::OfferListener WaylandDataControlPasteboard::s_offerListener = {&onOffer};

std::unique_ptr<WaylandDataControlPasteboard>
WaylandDataControlPasteboard::connectTo(const QString& display) {
    return connectTo(display, ReadLimits());
}

std::unique_ptr<WaylandDataControlPasteboard> WaylandDataControlPasteboard::connectTo(const QString& display,
                                                                                      ReadLimits limits) {
    wl_display* connection =
        wl_display_connect(display.isEmpty() ? nullptr : display.toLocal8Bit().constData());
    if (!connection)
        return nullptr;
    std::unique_ptr<WaylandDataControlPasteboard> pasteboard(
        new WaylandDataControlPasteboard(connection, display, limits));
    if (!pasteboard->setUp())
        return nullptr;
    return pasteboard;
}

WaylandDataControlPasteboard::WaylandDataControlPasteboard(wl_display* display, QString displayName,
                                                           ReadLimits limits)
    : m_display(display)
    , m_displayName(std::move(displayName))
    , m_limits(limits) {
    m_limitTimer.setSingleShot(true);
    connect(&m_limitTimer, &QTimer::timeout, this, &WaylandDataControlPasteboard::timedOut);
}

WaylandDataControlPasteboard::~WaylandDataControlPasteboard() {
    releaseConnection();
}

void WaylandDataControlPasteboard::releaseConnection() {
    if (!m_display)
        return;
    abandonFetch();
    delete m_notifier;
    m_notifier = nullptr;
    // Writers still serving a reader close their descriptors before the connection goes.
    qDeleteAll(findChildren<PipeWriter*>(Qt::FindDirectChildrenOnly));
    for (wl_proxy* offer : m_newOffers.keys())
        m_protocol->destroyOffer(offer);
    if (m_selection)
        m_protocol->destroyOffer(m_selection);
    for (wl_proxy* source : m_sources.keys())
        m_protocol->destroySource(source);
    if (m_device)
        m_protocol->destroyDevice(m_device);
    if (m_manager)
        m_protocol->destroyManager(m_manager);
    if (m_seat)
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(m_seat));
    m_newOffers.clear();
    m_selection = nullptr;
    m_selectionFormats.clear();
    m_content.clear();
    m_sources.clear();
    m_device = nullptr;
    m_manager = nullptr;
    m_seat = nullptr;
    wl_display_flush(m_display);
    wl_display_disconnect(m_display);
    m_display = nullptr;
}

bool WaylandDataControlPasteboard::reconnect() {
    releaseConnection();
    m_display =
        wl_display_connect(m_displayName.isEmpty() ? nullptr : m_displayName.toLocal8Bit().constData());
    if (!m_display)
        return false;
    // The new compositor's clipboard is what was there before we came; like at start, it is
    // not announced as a change.
    const qint64 changeCount = m_changeCount;
    const bool ready = setUp();
    m_changeCount = changeCount;
    if (!ready)
        releaseConnection();
    return ready;
}

bool WaylandDataControlPasteboard::setUp() {
    const QDeadlineTimer deadline(setUpLimit);
    {
        const DataControlGlobals globals(m_display, deadline);
        if (!globals.usable())
            return false;
        m_protocol = globals.protocol();
        m_manager = static_cast<wl_proxy*>(globals.bindManager());
        m_seat = static_cast<wl_seat*>(globals.bindSeat());
    }
    m_device = m_protocol->getDataDevice(m_manager, m_seat);
    DataControlProtocol::addListener(m_device, &s_deviceListener, this);
    // The device reports the current selection at once; have it before anyone asks.
    if (!WaylandRoundtrip::run(m_display, deadline) || !m_device)
        return false;
    m_changeCount = 0;

    m_notifier = new QSocketNotifier(wl_display_get_fd(m_display), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &WaylandDataControlPasteboard::dispatchEvents);
    // Events read along with the roundtrip's answer wait in the queue, where the notifier cannot see them.
    wl_display_dispatch_pending(m_display);
    return true;
}

void WaylandDataControlPasteboard::dispatchEvents() {
    if (wl_display_prepare_read(m_display) == 0)
        wl_display_read_events(m_display);
    wl_display_dispatch_pending(m_display);
    if (wl_display_get_error(m_display) != 0) {
        disconnected();
        return;
    }
    flush();
}

bool WaylandDataControlPasteboard::flush() {
    if (!isConnected())
        return false;
    if (!WaylandRoundtrip::flush(m_display, QDeadlineTimer(setUpLimit)) ||
        wl_display_get_error(m_display) != 0) {
        disconnected();
        return false;
    }
    return true;
}

void WaylandDataControlPasteboard::disconnected() {
    if (!m_notifier || !m_notifier->isEnabled())
        return;
    m_notifier->setEnabled(false);
    const bool hadContent = m_selection != nullptr;
    dropSelectionOffer();
    if (hadContent) {
        ++m_changeCount;
        emit changed();
    }
}

bool WaylandDataControlPasteboard::isConnected() const {
    return m_display && m_notifier && m_notifier->isEnabled() && wl_display_get_error(m_display) == 0;
}

QString WaylandDataControlPasteboard::protocolName() const {
    return QString::fromLatin1(m_protocol->managerName());
}

qint64 WaylandDataControlPasteboard::changeCount() const {
    return m_changeCount;
}

void WaylandDataControlPasteboard::dropSelectionOffer() {
    abandonFetch();
    if (m_selection)
        m_protocol->destroyOffer(m_selection);
    m_selection = nullptr;
    m_selectionFormats.clear();
    m_content.clear();
}

void WaylandDataControlPasteboard::release() {
    m_content.clear();
    m_content.squeeze();
}

void WaylandDataControlPasteboard::watchedChanged() {
    if (isWatched())
        return;
    // A fetch under way is abandoned: its answer would only be thrown away.
    abandonFetch();
    release();
}

void WaylandDataControlPasteboard::startFetch() {
    m_fetch.emplace();
    m_fetch->plan = imageFetchPlan(m_selectionFormats);
    askNext();
}

void WaylandDataControlPasteboard::askNext() {
    closeRead();
    if (m_fetch->plan.isEmpty() || holdsUsableImage(m_fetch->got)) {
        finish();
        return;
    }
    m_fetch->format = m_fetch->plan.takeFirst();
    m_fetch->incoming.clear();
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        finish();
        return;
    }
    m_protocol->receive(m_selection, m_fetch->format.toUtf8().constData(), ends[1]);
    // libwayland sent a duplicate; ours must go or the read never sees end of file.
    close(ends[1]);
    m_fetch->fd = ends[0];
    m_fetch->notifier = new QSocketNotifier(ends[0], QSocketNotifier::Read, this);
    connect(m_fetch->notifier, &QSocketNotifier::activated, this,
            &WaylandDataControlPasteboard::readAvailable);
    m_limitTimer.start(m_limits.timeout);
    // A failed flush drops the connection, and the fetch with it.
    flush();
}

void WaylandDataControlPasteboard::readAvailable() {
    if (!m_fetch || m_fetch->fd < 0)
        return;
    char chunk[65536];
    // An owner that writes as fast as it is read keeps the pipe full: after a few milliseconds
    // the rest waits for the next turn of the event loop, where the notifier fires again.
    const QDeadlineTimer turn(std::chrono::milliseconds(5));
    while (!turn.hasExpired()) {
        const ssize_t got = ::read(m_fetch->fd, chunk, sizeof chunk);
        if (got > 0) {
            // One budget for the whole selection: an offer of many large formats brings in no
            // more than one large copy would.
            if (m_fetch->bytes + m_fetch->incoming.size() + got > m_limits.maxBytes) {
                askNext(); // too large: the rest is not waited for
                return;
            }
            appendPiece(m_fetch->incoming, chunk, got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno == EAGAIN) {
            // The owner is still writing; its silence is what the limit measures.
            m_limitTimer.start(m_limits.timeout);
            return;
        }
        if (got == 0) {
            m_fetch->bytes += m_fetch->incoming.size();
            m_fetch->got.insert(m_fetch->format, std::exchange(m_fetch->incoming, {}));
        }
        askNext();
        return;
    }
    m_limitTimer.start(m_limits.timeout);
}

void WaylandDataControlPasteboard::closeRead() {
    if (!m_fetch || m_fetch->fd < 0)
        return;
    // Possibly called from its own activated() signal, so it goes later; disabled, it no longer
    // watches the descriptor closed here.
    m_fetch->notifier->setEnabled(false);
    m_fetch->notifier->deleteLater();
    m_fetch->notifier = nullptr;
    close(m_fetch->fd);
    m_fetch->fd = -1;
}

void WaylandDataControlPasteboard::abandonFetch() {
    m_limitTimer.stop();
    closeRead();
    m_fetch.reset();
}

void WaylandDataControlPasteboard::finish() {
    m_limitTimer.stop();
    closeRead();
    if (m_fetch)
        m_content = std::exchange(m_fetch->got, {});
    m_fetch.reset();
    ++m_changeCount;
    emit changed();
}

void WaylandDataControlPasteboard::timedOut() {
    // The owner stalled: it is not asked for anything more; what arrived so far counts.
    if (m_fetch)
        finish();
}

QByteArray WaylandDataControlPasteboard::pngData() const {
    return m_content.value(pngMime);
}

QByteArray WaylandDataControlPasteboard::tiffData() const {
    return m_content.value(tiffMime);
}

QByteArray WaylandDataControlPasteboard::otherImageData() const {
    return otherImageIn(m_selectionFormats, m_content);
}

QStringList WaylandDataControlPasteboard::imageFilePaths() const {
    if (!m_content.contains(uriListMime))
        return {};
    return imageFilesInUriList(m_content.value(uriListMime));
}
bool WaylandDataControlPasteboard::writeText(const QString& text) {
    // A compositor that went away may be back (restarted on the same socket).
    if (!isConnected() && !reconnect())
        return false;
    wl_proxy* source = m_protocol->createDataSource(m_manager);
    DataControlProtocol::addListener(source, &s_sourceListener, this);
    for (const char* mimeType : textMimeTypes)
        m_protocol->offer(source, mimeType);
    m_sources.insert(source, text.toUtf8());
    m_protocol->setSelection(m_device, source);
    return flush();
}

void WaylandDataControlPasteboard::onDataOffer(void* data, wl_proxy* /*device*/, wl_proxy* offer) {
    auto* self = static_cast<WaylandDataControlPasteboard*>(data);
    self->m_newOffers.insert(offer, {});
    DataControlProtocol::addListener(offer, &s_offerListener, self);
}

void WaylandDataControlPasteboard::onOffer(void* data, wl_proxy* offer, const char* mimeType) {
    auto* self = static_cast<WaylandDataControlPasteboard*>(data);
    const auto formats = self->m_newOffers.find(offer);
    if (formats != self->m_newOffers.end())
        formats->append(QString::fromUtf8(mimeType));
}

void WaylandDataControlPasteboard::onSelection(void* data, wl_proxy* /*device*/, wl_proxy* offer) {
    auto* self = static_cast<WaylandDataControlPasteboard*>(data);
    self->dropSelectionOffer();
    if (offer) {
        self->m_selection = offer;
        self->m_selectionFormats = self->m_newOffers.take(offer);
    }
    // The selection reported while setting up was there before us, and is not read (m_notifier
    // comes last in setUp()).
    if (self->m_selection && self->isWatched() && self->m_notifier)
        self->startFetch();
    else
        self->finish();
}

void WaylandDataControlPasteboard::onPrimarySelection(void* data, wl_proxy* /*device*/, wl_proxy* offer) {
    // Only the clipboard matters here; the middle-click selection's offers are let go at once.
    auto* self = static_cast<WaylandDataControlPasteboard*>(data);
    if (offer && self->m_newOffers.remove(offer))
        self->m_protocol->destroyOffer(offer);
}

void WaylandDataControlPasteboard::onFinished(void* data, wl_proxy* device) {
    // The seat went away; without a device the clipboard reads as empty from now on.
    auto* self = static_cast<WaylandDataControlPasteboard*>(data);
    self->m_protocol->destroyDevice(device);
    self->m_device = nullptr;
    self->disconnected();
}

void WaylandDataControlPasteboard::onSend(void* data, wl_proxy* source, const char* /*mimeType*/,
                                          int32_t fd) {
    auto* self = static_cast<WaylandDataControlPasteboard*>(data);
    // Every text format we offer carries the same UTF-8 bytes.
    PipeWriter::start(fd, self->m_sources.value(source), sendLimit, self);
}

void WaylandDataControlPasteboard::onCancelled(void* data, wl_proxy* source) {
    auto* self = static_cast<WaylandDataControlPasteboard*>(data);
    self->m_sources.remove(source);
    self->m_protocol->destroySource(source);
}
