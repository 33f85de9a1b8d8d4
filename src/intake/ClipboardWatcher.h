#pragma once

#include <QByteArray>
#include <QObject>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <optional>

class Pasteboard;
struct ClipboardImage;

// Hands each new clipboard image on once, as PNG bytes with their ImageSource::hash (worked out
// here anyway, so the upload need not do it again). Whatever the clipboard holds at start() is
// never handed on, nor is an image equal to the last one handed on. Only while it runs may the
// pasteboard fetch what other programs copy, and each copy is let go once looked at.
//
// Decoding, re-encoding and hashing happen on a worker thread, one image after another, so a
// 50 MB TIFF never holds up the window; images are handed on in the order they were copied.
class ClipboardWatcher : public QObject {
    Q_OBJECT

public:
    // The pasteboard must outlive the watcher.
    ClipboardWatcher(Pasteboard& pasteboard, std::function<void(QByteArray png, QString sha256)> onImage,
                     QObject* parent = nullptr);
    ~ClipboardWatcher() override;

    // Starts, or restarts, watching.
    void start();
    void stop();
    // True while the once-a-second look runs: only where the clipboard does not announce changes.
    bool isPolling() const { return m_timer.isActive(); }
    // True while copies taken from the clipboard are still being turned into PNG.
    bool isConverting() const { return m_converting > 0; }

private:
    struct Converted {
        QByteArray png;
        QString sha256;
    };

    // The PNG to hand on and its digest, or nothing for an image that cannot be read. Slow but
    // for PNG bytes whose digest came with them.
    static std::optional<Converted> convert(const ClipboardImage& image);
    void tick();
    void convertedOne(std::optional<Converted> converted, quint64 generation);

    Pasteboard& m_pasteboard;
    std::function<void(QByteArray png, QString sha256)> m_onImage;
    // Only where changes can go unannounced; ticks are cheap when nothing moved.
    QTimer m_timer;
    bool m_running = false;
    QMetaObject::Connection m_changedConnection;
    qint64 m_lastChangeCount;
    std::optional<QString> m_lastHash;
    // Moves at every stop(), so conversions begun before it are not handed on after it.
    quint64 m_generation = 0;
    int m_converting = 0;
    // One thread, so images are converted, and handed on, in the order they were copied.
    QThreadPool m_conversions;
};
