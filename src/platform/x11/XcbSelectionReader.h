#pragma once

#include "Pasteboard.h"
#include "Sha256.h"
#include "XcbSupport.h"

#include <QHash>
#include <QObject>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include <xcb/xcb.h>

class QSocketNotifier;
class QTimer;

// Reads what other programs put on X11's CLIPBOARD selection, on an X connection of its own and
// on a thread of its own (XcbPasteboard runs it): a copy is read as soon as it is announced, and
// however large or hostile the owner, the window's thread waits for none of it. XFixes tells it
// of each new owner, the wanted formats are fetched (INCR included), and the content is handed
// to onOffer, on this thread. An owner that does not answer costs nothing but the time limit,
// and a newer copy replaces a fetch still under way at once.
//
// Only what decides the image is fetched, in the order ImageSource asks: image/png, then
// text/uri-list, image/tiff and other decodable image formats, stopping at the first usable one.
//
// Made and set up on any thread; after moveToThread(), everything but the members marked as
// safe from any thread is called on the reader's own thread only.
class XcbSelectionReader final : public QObject {
    Q_OBJECT

public:
    struct Offer {
        quint64 watchEpoch = 0; // the epoch the owner was looked at in, see setWatched()
        QStringList formats;    // all the owner offered, by name
        QHash<QString, QByteArray> content;
        QString pngSha256; // of content's image/png, when there is one
    };

    // Connects to the X display (empty: $DISPLAY) and asks to be told of new owners. nullptr when
    // it cannot be reached or has no XFixes.
    static std::unique_ptr<XcbSelectionReader>
    connectTo(const QString& display, Pasteboard::ReadLimits limits, std::function<void(Offer)> onOffer);
    ~XcbSelectionReader() override;

    // On the reader's thread, once: starts reading events.
    void start();

    // Safe from any thread. Whether new owners are asked for anything; epoch names this period
    // of watching in the offers made during it. Turning watching off abandons a fetch under way.
    void setWatched(bool watched, quint64 epoch);
    // Safe from any thread: true while the content of a new owner is being fetched, and how much
    // of it has arrived, the target being read included.
    bool isFetching() const { return m_fetching.load(); }
    qsizetype bytesFetched() const { return m_bytesFetched.load(); }
    // Safe from any thread, around a write of our own through Qt's connection: the clipboard's
    // owner after it is our own, and its content is never fetched back. Until the first write has
    // told which window that is, a new owner announced meanwhile waits for it.
    bool knowsOwnOwner() const { return m_ownOwner.load() != XCB_NONE; }
    void ownWriteStarting();
    void ownWriteDone(bool owns);

private:
    struct Fetch {
        xcb_timestamp_t time = XCB_CURRENT_TIME;
        quint64 watchEpoch = 0;
        QStringList formats;            // all the owner offers, by name
        QList<xcb_atom_t> plan;         // targets still to ask for, in order
        xcb_atom_t target = XCB_NONE;   // the one asked for now
        bool incremental = false;       // an INCR transfer of target is under way
        QByteArray incoming;            // what arrived of target so far
        bool incomingIsAtoms = false;   // the chunks are typed ATOM, format 32
        QHash<QString, QByteArray> got; // what arrived, by MIME type
        qsizetype bytes = 0;
        std::optional<Sha256::Stream> pngHash; // of the image/png being read
        QString pngSha256;                     // of the image/png that arrived

        // The property being read, a part per request (see readProperty()).
        std::optional<unsigned int> reading; // the request whose answer is awaited
        bool readingPiece = false;           // it holds a chunk of an INCR transfer, not the answer
        uint32_t readOffset = 0;             // in 32-bit units, as GetProperty counts
        qsizetype readBytes = 0;             // bytes of this property so far
        xcb_atom_t readType = XCB_NONE;
        uint8_t readFormat = 0;
        bool chunkWaiting = false; // the owner put the next chunk while a read was under way
    };

    // The most formats of one owner that are looked at.
    static constexpr qsizetype maxTargets = 512;

    XcbSelectionReader(xcb_connection_t* connection, Pasteboard::ReadLimits limits,
                       std::function<void(Offer)> onOffer);
    bool setUp();

    void dispatchEvents();
    void handle(const xcb_generic_event_t* event);
    void ownerChanged(xcb_window_t owner, xcb_timestamp_t time);
    void selectionNotified(const xcb_selection_notify_event_t* event);
    void propertyNotified(const xcb_property_notify_event_t* event);
    void targetsArrived(const QByteArray& atoms);
    void targetArrived(const QByteArray& bytes);
    void askNext();
    bool enough() const;
    void finish();
    void timedOut();
    void watchingEnded();
    void learnOwnOwner();

    xcb_atom_t atom(const char* name) const;
    QString atomName(xcb_atom_t atom) const;
    // Reads the property into incoming, a part per request: no reply is waited for, so a newer
    // owner or the time limit is seen between parts. The last part deletes it, which tells an
    // INCR owner to send more. A property larger than what is left under the cap is deleted
    // unread and ends the target.
    void readProperty(bool piece);
    void askPart();
    void partArrived(XcbReply<xcb_get_property_reply_t> reply);
    void answerRead();
    void pieceRead();
    void updateProgress();
    // Abandons the fetch under way, a read in flight included.
    void dropFetch();
    // Whether a property of this type and format is a list of atoms, as TARGETS must be.
    static bool isAtomList(xcb_atom_t type, uint8_t format);
    // Fetches the names of atoms not known yet, in one round trip.
    void nameAtoms(const QList<xcb_atom_t>& atoms) const;

    xcb_connection_t* m_connection;
    Pasteboard::ReadLimits m_limits;
    std::function<void(Offer)> m_onOffer;
    const xcb_query_extension_reply_t* m_xfixes = nullptr;
    xcb_window_t m_root = XCB_NONE;
    xcb_window_t m_window = XCB_NONE;    // told of new owners
    xcb_window_t m_requestor = XCB_NONE; // asks the current owner and receives its answers
    xcb_atom_t m_clipboard = XCB_NONE;
    xcb_atom_t m_targets = XCB_NONE;
    xcb_atom_t m_incr = XCB_NONE;
    xcb_atom_t m_property = XCB_NONE;
    xcb_atom_t m_png = XCB_NONE;
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_limitTimer;
    mutable QHash<xcb_atom_t, QString> m_atomNames;

    std::optional<Fetch> m_fetch;
    // A new owner announced while our own first write was under way, until that write tells
    // whether it was ours.
    std::optional<std::pair<xcb_window_t, xcb_timestamp_t>> m_ownerInDoubt;

    // Set from the pasteboard's thread.
    std::atomic<bool> m_watched = false;
    std::atomic<quint64> m_watchEpoch = 0;
    std::atomic<bool> m_ownWriting = false;
    // Qt's window that owns the clipboard after our own writes.
    std::atomic<xcb_window_t> m_ownOwner = XCB_NONE;
    // Read from the pasteboard's thread.
    std::atomic<bool> m_fetching = false;
    std::atomic<qsizetype> m_bytesFetched = 0;
};
