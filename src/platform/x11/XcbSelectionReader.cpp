#include "XcbSelectionReader.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <xcb/xcbext.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

const QString pngMime = QStringLiteral("image/png");
const QString tiffMime = QStringLiteral("image/tiff");
const QString uriListMime = QStringLiteral("text/uri-list");

// How much of a property one request reads: as much as Xvfb and xclip put in one INCR chunk, so
// a screenshot comes in one round trip. The parts only keep a newer owner or the time limit from
// waiting behind the whole of a very large property.
constexpr uint32_t partBytes = 4 * 1024 * 1024;

} // namespace

std::unique_ptr<XcbSelectionReader> XcbSelectionReader::connectTo(const QString& display,
                                                                  Pasteboard::ReadLimits limits,
                                                                  std::function<void(Offer)> onOffer) {
    const QByteArray name = QFile::encodeName(display);
    xcb_connection_t* connection = xcb_connect(display.isEmpty() ? nullptr : name.constData(), nullptr);
    std::unique_ptr<XcbSelectionReader> reader(
        new XcbSelectionReader(connection, limits, std::move(onOffer)));
    if (xcb_connection_has_error(connection) || !reader->setUp())
        return nullptr;
    return reader;
}

XcbSelectionReader::XcbSelectionReader(xcb_connection_t* connection, Pasteboard::ReadLimits limits,
                                       std::function<void(Offer)> onOffer)
    : m_connection(connection)
    , m_limits(limits)
    , m_onOffer(std::move(onOffer))
    // A child, so that it moves to the reader's thread with it.
    , m_limitTimer(new QTimer(this)) {
    m_limitTimer->setSingleShot(true);
    connect(m_limitTimer, &QTimer::timeout, this, &XcbSelectionReader::timedOut);
}

XcbSelectionReader::~XcbSelectionReader() {
    delete m_notifier;
    xcb_disconnect(m_connection);
}

bool XcbSelectionReader::setUp() {
    m_xfixes = xcb_get_extension_data(m_connection, &xcb_xfixes_id);
    if (!m_xfixes || !m_xfixes->present)
        return false;
    // XFixes answers nothing until the client has said which version it speaks.
    const auto version = owned(xcb_xfixes_query_version_reply(
        m_connection, xcb_xfixes_query_version(m_connection, XCB_XFIXES_MAJOR_VERSION, 0), nullptr));
    if (!version)
        return false;

    m_clipboard = atom("CLIPBOARD");
    m_targets = atom("TARGETS");
    m_incr = atom("INCR");
    m_property = atom("FERRYWICK_CLIPBOARD");
    m_png = atom("image/png");
    if (!m_clipboard || !m_targets || !m_incr || !m_property || !m_png)
        return false;

    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    m_window = xcb_generate_id(m_connection);
    xcb_create_window(m_connection, 0, m_window, m_root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    // Our own write through Qt's connection is told to us too.
    return watchSelectionOwner(m_connection, m_window, m_clipboard) &&
           !xcb_connection_has_error(m_connection);
}

void XcbSelectionReader::start() {
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &XcbSelectionReader::dispatchEvents);
    // Events read while setting up sit in xcb's queue, where the notifier cannot see them.
    dispatchEvents();
}

void XcbSelectionReader::setWatched(bool watched, quint64 epoch) {
    m_watchEpoch = epoch;
    m_watched = watched;
    if (!watched)
        QMetaObject::invokeMethod(this, &XcbSelectionReader::watchingEnded, Qt::QueuedConnection);
}

void XcbSelectionReader::watchingEnded() {
    // A fetch under way is abandoned: its answer would only be thrown away.
    if (!m_watched)
        dropFetch();
}

void XcbSelectionReader::ownWriteStarting() {
    m_ownWriting = true;
}

void XcbSelectionReader::ownWriteDone(bool owns) {
    QMetaObject::invokeMethod(
        this,
        [this, owns] {
            if (owns && m_ownOwner.load() == XCB_NONE)
                learnOwnOwner();
            m_ownWriting = false;
            if (const auto doubt = std::exchange(m_ownerInDoubt, std::nullopt))
                ownerChanged(doubt->first, doubt->second);
            // The round trip may have moved events into xcb's queue.
            dispatchEvents();
        },
        Qt::QueuedConnection);
}

void XcbSelectionReader::learnOwnOwner() {
    // The window Qt serves the clipboard from, the same for all its writes.
    const auto reply = owned(xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, m_clipboard), nullptr));
    if (reply)
        m_ownOwner = reply->owner;
}

void XcbSelectionReader::dispatchEvents() {
    // Every read from the socket, waiting for a reply, polling for one or even flushing, moves
    // everything that arrived into xcb's queues, where the notifier cannot see it. So this only
    // returns once a poll for the awaited part of a property, the last read, found nothing, and
    // no event was queued by it. An owner sending a large copy keeps the queues full, so after a
    // few milliseconds the rest waits for the next turn of the event loop.
    const QDeadlineTimer turn(std::chrono::milliseconds(5));
    for (;;) {
        xcb_flush(m_connection);
        bool handled = false;
        if (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            handle(event);
            std::free(event);
            handled = true;
        }
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (m_fetch && m_fetch->reading &&
            xcb_poll_for_reply(m_connection, *m_fetch->reading, &reply, &error)) {
            std::free(error);
            m_fetch->reading.reset();
            partArrived(owned(static_cast<xcb_get_property_reply_t*>(reply)));
            handled = true;
        } else if (!handled) {
            if (xcb_generic_event_t* event = xcb_poll_for_queued_event(m_connection)) {
                handle(event);
                std::free(event);
                handled = true;
            }
        }
        if (!handled || xcb_connection_has_error(m_connection))
            break;
        if (turn.hasExpired()) {
            QMetaObject::invokeMethod(this, &XcbSelectionReader::dispatchEvents, Qt::QueuedConnection);
            break;
        }
    }
    if (xcb_connection_has_error(m_connection)) {
        m_notifier->setEnabled(false);
        dropFetch();
    }
}

void XcbSelectionReader::handle(const xcb_generic_event_t* event) {
    const uint8_t type = event->response_type & 0x7f;
    if (type == m_xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY) {
        const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
        if (notify->selection == m_clipboard)
            ownerChanged(notify->owner, notify->selection_timestamp);
    } else if (type == XCB_SELECTION_NOTIFY) {
        selectionNotified(reinterpret_cast<const xcb_selection_notify_event_t*>(event));
    } else if (type == XCB_PROPERTY_NOTIFY) {
        propertyNotified(reinterpret_cast<const xcb_property_notify_event_t*>(event));
    }
}

void XcbSelectionReader::ownerChanged(xcb_window_t owner, xcb_timestamp_t time) {
    // A fetch from the previous owner is given up: its content is gone anyway. So is the window
    // it was asked from: that owner may go on sending INCR chunks there whenever the property
    // is deleted, and they must not mix into the next fetch. It is only destroyed now, once the
    // owner has lost the selection: an owner that treats the error as fatal and quits (xclip
    // does) takes nothing from the clipboard then.
    dropFetch();
    if (m_requestor != XCB_NONE)
        xcb_destroy_window(m_connection, m_requestor);
    m_requestor = XCB_NONE;
    m_ownerInDoubt.reset();
    if (owner != XCB_NONE && m_ownOwner.load() == XCB_NONE && m_ownWriting) {
        m_ownerInDoubt = {owner, time};
        return;
    }
    // What we wrote ourselves is text, and asking for it would only keep the window's thread,
    // which serves it, from serving the program that pastes it.
    if (owner == XCB_NONE || owner == m_ownOwner.load() || !m_watched) {
        finish();
        return;
    }
    m_fetch.emplace();
    m_fetch->time = time;
    m_fetch->watchEpoch = m_watchEpoch;
    m_fetching = true;
    m_fetch->plan = {m_targets};
    m_requestor = xcb_generate_id(m_connection);
    const uint32_t eventMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(m_connection, 0, m_requestor, m_root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &eventMask);
    askNext();
}

void XcbSelectionReader::askNext() {
    if (m_fetch->plan.isEmpty() || enough()) {
        finish();
        return;
    }
    m_fetch->target = m_fetch->plan.takeFirst();
    m_fetch->incremental = false;
    m_fetch->chunkWaiting = false;
    m_fetch->incoming.clear();
    m_fetch->pngHash.reset();
    if (m_fetch->target == m_png)
        m_fetch->pngHash.emplace();
    xcb_convert_selection(m_connection, m_requestor, m_clipboard, m_fetch->target, m_property, m_fetch->time);
    xcb_flush(m_connection);
    m_limitTimer->start(m_limits.timeout);
}

void XcbSelectionReader::selectionNotified(const xcb_selection_notify_event_t* event) {
    // Answers to requests given up (an earlier owner, a stalled one) carry their own time.
    if (!m_fetch || m_fetch->incremental || m_fetch->reading || event->requestor != m_requestor ||
        event->selection != m_clipboard || event->target != m_fetch->target || event->time != m_fetch->time)
        return;
    if (event->property == XCB_NONE) {
        askNext(); // the owner refused this format
        return;
    }
    readProperty(false);
}

bool XcbSelectionReader::isAtomList(xcb_atom_t type, uint8_t format) {
    return type == XCB_ATOM_ATOM && format == 32;
}

void XcbSelectionReader::propertyNotified(const xcb_property_notify_event_t* event) {
    if (!m_fetch || event->window != m_requestor || event->atom != m_property ||
        event->state != XCB_PROPERTY_NEW_VALUE)
        return;
    if (m_fetch->reading) {
        // The read's last part deleted the property and its answer still waits in xcb's queue:
        // the owner already put the next chunk.
        m_fetch->chunkWaiting = true;
        return;
    }
    if (m_fetch->incremental)
        readProperty(true);
}

void XcbSelectionReader::readProperty(bool piece) {
    m_fetch->readingPiece = piece;
    m_fetch->readOffset = 0;
    m_fetch->readBytes = 0;
    m_fetch->readType = XCB_NONE;
    m_fetch->readFormat = 0;
    if (!piece)
        m_fetch->incoming.clear();
    askPart();
}

void XcbSelectionReader::askPart() {
    // Deleted by the part that leaves nothing after it, and only by that one.
    m_fetch->reading = xcb_get_property(m_connection, 1, m_requestor, m_property, XCB_GET_PROPERTY_TYPE_ANY,
                                        m_fetch->readOffset, partBytes / 4)
                           .sequence;
    xcb_flush(m_connection);
}

void XcbSelectionReader::partArrived(XcbReply<xcb_get_property_reply_t> reply) {
    const qsizetype room = m_limits.maxBytes - m_fetch->bytes - m_fetch->incoming.size();
    const int length = reply ? xcb_get_property_value_length(reply.get()) : 0;
    if (!reply || qsizetype(length) + qsizetype(reply->bytes_after) > room) {
        // Left undeleted when too large; remove it so the next answer starts clean. The rest of
        // an INCR transfer is not waited for.
        xcb_delete_property(m_connection, m_requestor, m_property);
        askNext();
        return;
    }
    if (m_fetch->readBytes == 0) {
        m_fetch->readType = reply->type;
        m_fetch->readFormat = reply->format;
        // The whole property is known now: room for it at once, rather than growing by steps.
        if (!m_fetch->readingPiece)
            m_fetch->incoming.reserve(qsizetype(length) + qsizetype(reply->bytes_after));
    }
    const auto* value = static_cast<const char*>(xcb_get_property_value(reply.get()));
    Pasteboard::appendPiece(m_fetch->incoming, value, length);
    // Hashed while the next part or chunk is on its way; not the INCR answer, only the data.
    if (m_fetch->pngHash && m_fetch->readType != m_incr)
        m_fetch->pngHash->add(value, length);
    m_fetch->readBytes += length;
    updateProgress();
    if (reply->bytes_after > 0) {
        m_fetch->readOffset += uint32_t(length / 4);
        m_limitTimer->start(m_limits.timeout);
        askPart();
        return;
    }
    if (m_fetch->readingPiece)
        pieceRead();
    else
        answerRead();
}

void XcbSelectionReader::answerRead() {
    if (m_fetch->readType == m_incr) {
        // The owner sends the data in chunks, one per deletion of the property, and may announce
        // a lower bound of their total (xclip announces none): room for that much, under the
        // cap, is taken at once, and past it the buffer grows by doubling, on this thread alone.
        // Taking room for all the cap allows mapped a block afresh for every copy and faulted in
        // each page the chunks touched: 2.5-3 ms for each 1 MB chunk of a screenshot, where
        // growing in malloc's heap, already in memory, costs a copy of a fraction of that.
        const QByteArray announced = std::exchange(m_fetch->incoming, {});
        qsizetype lowerBound = 0;
        if (m_fetch->readFormat == 32 && announced.size() >= qsizetype(sizeof(uint32_t))) {
            uint32_t value = 0;
            std::memcpy(&value, announced.constData(), sizeof(value));
            lowerBound = qsizetype(value);
        }
        m_fetch->incoming.reserve(std::min(lowerBound, m_limits.maxBytes - m_fetch->bytes));
        m_fetch->incremental = true;
        m_limitTimer->start(m_limits.timeout);
        if (std::exchange(m_fetch->chunkWaiting, false))
            readProperty(true);
        return;
    }
    const QByteArray whole = std::exchange(m_fetch->incoming, {});
    if (m_fetch->target != m_targets)
        targetArrived(whole);
    else if (isAtomList(m_fetch->readType, m_fetch->readFormat))
        targetsArrived(whole);
    else
        finish(); // not a list of formats: nothing to ask for
}

void XcbSelectionReader::pieceRead() {
    if (m_fetch->readBytes > 0) {
        m_fetch->incomingIsAtoms = isAtomList(m_fetch->readType, m_fetch->readFormat);
        m_limitTimer->start(m_limits.timeout);
        if (std::exchange(m_fetch->chunkWaiting, false))
            readProperty(true);
        return;
    }
    // An empty chunk ends the transfer.
    m_fetch->incremental = false;
    const QByteArray whole = std::exchange(m_fetch->incoming, {});
    if (m_fetch->target != m_targets)
        targetArrived(whole);
    else if (m_fetch->incomingIsAtoms)
        targetsArrived(whole);
    else
        finish();
}

void XcbSelectionReader::targetsArrived(const QByteArray& atoms) {
    const auto* list = reinterpret_cast<const xcb_atom_t*>(atoms.constData());
    // Real owners offer a few dozen formats; a list of thousands is not worth a name each.
    const qsizetype count = std::min(atoms.size() / qsizetype(sizeof(xcb_atom_t)), maxTargets);
    nameAtoms(QList<xcb_atom_t>(list, list + count));
    QHash<QString, xcb_atom_t> byName;
    for (qsizetype i = 0; i < count; ++i) {
        const QString name = atomName(list[i]);
        if (!name.isEmpty() && !byName.contains(name)) {
            byName.insert(name, list[i]);
            m_fetch->formats.append(name);
        }
    }
    QList<xcb_atom_t> plan;
    for (const QString& format : Pasteboard::imageFetchPlan(m_fetch->formats))
        plan.append(byName.value(format));
    m_fetch->plan = plan;
    askNext();
}

void XcbSelectionReader::targetArrived(const QByteArray& bytes) {
    if (m_fetch->pngHash && !bytes.isEmpty())
        m_fetch->pngSha256 = QString::fromLatin1(m_fetch->pngHash->digest().toHex());
    m_fetch->pngHash.reset();
    m_fetch->got.insert(atomName(m_fetch->target), bytes);
    m_fetch->bytes += bytes.size();
    askNext();
}

bool XcbSelectionReader::enough() const {
    return Pasteboard::holdsUsableImage(m_fetch->got);
}

void XcbSelectionReader::finish() {
    Offer offer;
    offer.watchEpoch = m_fetch ? m_fetch->watchEpoch : m_watchEpoch.load();
    if (m_fetch) {
        offer.formats = std::exchange(m_fetch->formats, {});
        offer.content = std::exchange(m_fetch->got, {});
        offer.pngSha256 = m_fetch->pngSha256;
    }
    dropFetch();
    m_onOffer(std::move(offer));
}

void XcbSelectionReader::dropFetch() {
    m_limitTimer->stop();
    if (m_fetch && m_fetch->reading)
        xcb_discard_reply(m_connection, *m_fetch->reading);
    m_fetch.reset();
    m_fetching = false;
    m_bytesFetched = 0;
}

void XcbSelectionReader::updateProgress() {
    m_bytesFetched = m_fetch ? m_fetch->bytes + m_fetch->incoming.size() : 0;
}

void XcbSelectionReader::timedOut() {
    // The owner stalled: it is not asked for anything more; what arrived so far counts.
    if (m_fetch)
        finish();
}

xcb_atom_t XcbSelectionReader::atom(const char* name) const {
    return internAtom(m_connection, name);
}

void XcbSelectionReader::nameAtoms(const QList<xcb_atom_t>& atoms) const {
    // All requests first, then all replies: one round trip to the server, not one per atom.
    QList<std::pair<xcb_atom_t, xcb_get_atom_name_cookie_t>> asked;
    for (const xcb_atom_t atom : atoms) {
        if (atom != XCB_NONE && !m_atomNames.contains(atom) &&
            std::none_of(asked.cbegin(), asked.cend(), [atom](const auto& a) { return a.first == atom; }))
            asked.append({atom, xcb_get_atom_name(m_connection, atom)});
    }
    for (const auto& [atom, cookie] : asked) {
        const auto reply = owned(xcb_get_atom_name_reply(m_connection, cookie, nullptr));
        m_atomNames.insert(atom, reply ? QString::fromLatin1(xcb_get_atom_name_name(reply.get()),
                                                             xcb_get_atom_name_name_length(reply.get()))
                                       : QString());
    }
}

QString XcbSelectionReader::atomName(xcb_atom_t atom) const {
    if (const auto known = m_atomNames.constFind(atom); known != m_atomNames.cend())
        return *known;
    const auto reply =
        owned(xcb_get_atom_name_reply(m_connection, xcb_get_atom_name(m_connection, atom), nullptr));
    QString name;
    if (reply)
        name = QString::fromLatin1(xcb_get_atom_name_name(reply.get()),
                                   xcb_get_atom_name_name_length(reply.get()));
    m_atomNames.insert(atom, name);
    return name;
}
