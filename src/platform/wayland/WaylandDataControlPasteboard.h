#pragma once

#include "DataControlProtocol.h"
#include "Pasteboard.h"

#include <QHash>
#include <QTimer>

#include <memory>
#include <optional>

class QSocketNotifier;
struct wl_display;
struct wl_seat;

// The Pasteboard over the compositor's clipboard-manager protocol (ext-data-control-v1, or
// zwlr_data_control_manager_v1 where only that exists), on a Wayland connection of its own.
// Unlike QClipboard on Wayland it sees every copy and keeps the clipboard it set while none of
// our windows has focus. Events are dispatched from the Qt event loop.
//
// As on X11, an offer is read while the event loop runs on: the formats that decide the image
// are fetched one after another through non-blocking pipes, stopping at the first usable one,
// and changed() is emitted once they are in. An owner that stays silent costs only the time
// limit; a newer copy abandons a fetch still under way. Nothing is fetched while nobody watches.
class WaylandDataControlPasteboard final : public Pasteboard {
    Q_OBJECT

public:
    // Connects to the compositor at display (a WAYLAND_DISPLAY name or a socket path; empty
    // means the session's). nullptr when it cannot be reached or offers no data-control manager.
    static std::unique_ptr<WaylandDataControlPasteboard> connectTo(const QString& display);
    static std::unique_ptr<WaylandDataControlPasteboard> connectTo(const QString& display, ReadLimits limits);
    ~WaylandDataControlPasteboard() override;

    qint64 changeCount() const override;
    QByteArray pngData() const override;
    QByteArray tiffData() const override;
    QByteArray otherImageData() const override;
    QStringList imageFilePaths() const override;
    bool writeText(const QString& text) override;
    void release() override;

    // The manager interface in use, e.g. "zwlr_data_control_manager_v1".
    QString protocolName() const;
    // True while the content of a new selection is being fetched.
    bool isFetching() const { return m_fetch.has_value(); }
    // False once the compositor closed the connection; the clipboard then reads as empty until
    // the next write connects again.
    bool isConnected() const;

protected:
    void watchedChanged() override;

private:
    WaylandDataControlPasteboard(wl_display* display, QString displayName, ReadLimits limits);
    bool setUp();
    // Lets go of every object of the connection and the connection itself.
    void releaseConnection();
    // A fresh connection to the same display; false when it cannot be set up.
    bool reconnect();

    void dispatchEvents();
    bool flush();
    void disconnected();

    struct Fetch {
        QStringList plan; // formats still to ask for, in order
        QString format;   // the one being read
        int fd = -1;      // our end of its pipe
        QSocketNotifier* notifier = nullptr;
        QByteArray incoming;            // its bytes so far
        QHash<QString, QByteArray> got; // what arrived, by MIME type
        qsizetype bytes = 0;            // all of got together; ReadLimits::maxBytes caps it
    };

    void startFetch();
    void askNext();
    void readAvailable();
    // Closes the pipe being read, if any.
    void closeRead();
    // Gives up a fetch under way without a word.
    void abandonFetch();
    // Takes what arrived as the content and announces the change.
    void finish();
    void timedOut();
    void dropSelectionOffer();

    static void onDataOffer(void* data, wl_proxy* device, wl_proxy* offer);
    static void onSelection(void* data, wl_proxy* device, wl_proxy* offer);
    static void onFinished(void* data, wl_proxy* device);
    static void onPrimarySelection(void* data, wl_proxy* device, wl_proxy* offer);
    static void onSend(void* data, wl_proxy* source, const char* mimeType, int32_t fd);
    static void onCancelled(void* data, wl_proxy* source);
    static void onOffer(void* data, wl_proxy* offer, const char* mimeType);
    static const DataControlProtocol::DeviceListener s_deviceListener;
    static const DataControlProtocol::SourceListener s_sourceListener;
    static const DataControlProtocol::OfferListener s_offerListener;

    wl_display* m_display;
    QString m_displayName;
    ReadLimits m_limits;
    const DataControlProtocol* m_protocol = nullptr;
    wl_proxy* m_manager = nullptr;
    wl_seat* m_seat = nullptr;
    wl_proxy* m_device = nullptr;
    QSocketNotifier* m_notifier = nullptr;
    qint64 m_changeCount = 0;

    // Offers announced but not yet made the selection, with their formats.
    QHash<wl_proxy*, QStringList> m_newOffers;
    wl_proxy* m_selection = nullptr;
    QStringList m_selectionFormats;
    std::optional<Fetch> m_fetch;
    QTimer m_limitTimer;
    // What was fetched of the current selection, until it is let go.
    QHash<QString, QByteArray> m_content;

    // Our sources with the text each serves, until the compositor cancels them.
    QHash<wl_proxy*, QByteArray> m_sources;
};
