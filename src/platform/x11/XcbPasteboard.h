#pragma once

#include "Pasteboard.h"
#include "XcbSupport.h"

#include <QHash>
#include <QTimer>

#include <memory>
#include <optional>

#include <xcb/xcb.h>

class QSocketNotifier;

// The Pasteboard over X11's CLIPBOARD selection, read on an X connection of our own. Every
// request to the owner is asynchronous: XFixes tells us of each new owner, the wanted formats
// are fetched (INCR included) while the event loop runs on, and changed() is emitted once the
// content is in. An owner that does not answer costs nothing but the time limit, and a newer
// copy replaces a fetch still under way at once. Writing goes through QClipboard, which keeps
// the selection served on Qt's own connection.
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
    QByteArray tiffData() const override;
    QByteArray otherImageData() const override;
    QStringList imageFilePaths() const override;
    bool writeText(const QString& text) override;
    void release() override;

    // True while the content of a new owner is being fetched.
    bool isFetching() const { return m_fetch.has_value(); }
    // How much of the fetch under way has arrived, the target being read included.
    qsizetype bytesFetched() const { return m_fetch ? m_fetch->bytes + m_fetch->incoming.size() : 0; }

protected:
    void watchedChanged() override;

private:
    struct Fetch {
        xcb_timestamp_t time = XCB_CURRENT_TIME;
        QList<xcb_atom_t> plan;         // targets still to ask for, in order
        xcb_atom_t target = XCB_NONE;   // the one asked for now
        bool incremental = false;       // an INCR transfer of target is under way
        QByteArray incoming;            // what arrived of target so far
        bool incomingIsAtoms = false;   // the chunks are typed ATOM, format 32
        QHash<QString, QByteArray> got; // what arrived, by MIME type
        qsizetype bytes = 0;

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

    XcbPasteboard(xcb_connection_t* connection, ReadLimits limits);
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

    xcb_atom_t atom(const char* name) const;
    QString atomName(xcb_atom_t atom) const;
    // Reads the property into incoming, a part per request, while the event loop runs: no reply
    // is waited for, and no handler copies more than a part. The last part deletes it, which
    // tells an INCR owner to send more. A property larger than what is left under the cap is
    // deleted unread and ends the target.
    void readProperty(bool piece);
    void askPart();
    void partArrived(XcbReply<xcb_get_property_reply_t> reply);
    void answerRead();
    void pieceRead();
    // Abandons the fetch under way, a read in flight included.
    void dropFetch();
    // Whether a property of this type and format is a list of atoms, as TARGETS must be.
    static bool isAtomList(xcb_atom_t type, uint8_t format);
    // Fetches the names of atoms not known yet, in one round trip.
    void nameAtoms(const QList<xcb_atom_t>& atoms) const;

    xcb_connection_t* m_connection;
    ReadLimits m_limits;
    const xcb_query_extension_reply_t* m_xfixes = nullptr;
    xcb_window_t m_root = XCB_NONE;
    xcb_window_t m_window = XCB_NONE;    // told of new owners
    xcb_window_t m_requestor = XCB_NONE; // asks the current owner and receives its answers
    xcb_window_t m_ownOwner = XCB_NONE;  // Qt's window that owns the clipboard after writeText()
    xcb_atom_t m_clipboard = XCB_NONE;
    xcb_atom_t m_targets = XCB_NONE;
    xcb_atom_t m_incr = XCB_NONE;
    xcb_atom_t m_property = XCB_NONE;
    QSocketNotifier* m_notifier = nullptr;
    QTimer m_limitTimer;
    mutable QHash<xcb_atom_t, QString> m_atomNames;

    std::optional<Fetch> m_fetch;
    qint64 m_changeCount = 0;
    QStringList m_formats;
    QHash<QString, QByteArray> m_content;
};
