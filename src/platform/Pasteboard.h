#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <chrono>

// The system clipboard as the rest of the program sees it. Implementations:
// QtPasteboard (X11 / XWayland through QClipboard), the Wayland data-control
// client, and an in-memory fake for tests.
class Pasteboard : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // For the readers that fetch another program's offer on a connection of their own: how long
    // the owner may stay silent while it is asked for something, and the most one copy may
    // bring in, all formats together.
    struct ReadLimits {
        std::chrono::milliseconds timeout{2000};
        qsizetype maxBytes = 64 * 1024 * 1024;
        bool operator==(const ReadLimits&) const = default;
    };

    // Moves every time the clipboard's content changes, whoever changed it.
    virtual qint64 changeCount() const = 0;

    // Whether someone looks at what other programs copy. While nobody does, a change only moves
    // changeCount(): the owner is asked for nothing, not even its list of formats, and every
    // read below gives nothing. Turning it on fetches nothing either; only the next change is.
    void setWatched(bool watched);
    bool isWatched() const { return m_watched; }
    // Lets go of what was fetched for the current content once it has been looked at; reads give
    // nothing until the next change.
    virtual void release() = 0;

    // The bytes offered as image/png, or empty when there are none.
    virtual QByteArray pngData() const = 0;
    // The SHA-256 of pngData() as 64 lower-case hexadecimal digits, where the reader worked it
    // out while the bytes arrived; empty otherwise.
    virtual QString pngSha256() const { return {}; }
    // The bytes offered as image/tiff, or empty when there are none.
    virtual QByteArray tiffData() const = 0;
    // The bytes of the first other offered image format whose header reads as an image, left
    // undecoded: decoding can take seconds and is for whoever can spare them. Empty when none.
    virtual QByteArray otherImageData() const = 0;
    // Local file paths from text/uri-list whose MIME type is image/*, in offered order.
    virtual QStringList imageFilePaths() const = 0;

    // Replaces the clipboard's content with plain text. True when the clipboard now holds it;
    // false when the system refused it or could not be reached.
    virtual bool writeText(const QString& text) = 0;

    // True when changed() follows every change, whoever made it; false when changes by other
    // programs may go unannounced and only a look at changeCount() finds them.
    virtual bool announcesEveryChange() const { return true; }

signals:
    // Emitted after changeCount() moved.
    void changed();

protected:
    // Called after isWatched() changed; implementations drop or stop fetches when it went off.
    virtual void watchedChanged() {}

    // The local regular files among urls whose MIME type is image/*, in order.
    static QStringList localImageFiles(const QList<QUrl>& urls);

public:
    // Helpers for the readers that fetch another program's offer themselves, on any thread.

    // Appends a piece of a copy that arrives in pieces. The buffer grows in place, in doubling
    // steps: growing by copying would touch every page of tens of megabytes again.
    static void appendPiece(QByteArray& into, const char* data, qsizetype size);

    // Of the offered formats, those that can give the image, in the order it is taken from them:
    // PNG, a list of files, TIFF, then other formats Qt decodes.
    static QStringList imageFetchPlan(const QStringList& offered);
    // Whether fetched (bytes by MIME type) already holds a usable image, so nothing further
    // need be asked for. Only headers are looked at, and only the first image file is opened.
    static bool holdsUsableImage(const QHash<QString, QByteArray>& fetched);
    // The local image files a text/uri-list names (RFC 2483), in order.
    static QStringList imageFilesInUriList(const QByteArray& list);
    // The bytes of the first format of plan, other than PNG and TIFF, whose header in fetched
    // reads as an image; empty when none does.
    static QByteArray otherImageIn(const QStringList& plan, const QHash<QString, QByteArray>& fetched);

private:
    bool m_watched = false;
};
