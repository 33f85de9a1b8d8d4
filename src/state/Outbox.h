#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// An image that was copied or saved while paste mode was on, whose upload failed, kept until
// it reaches the server it was meant for.
struct WaitingImage {
    QUuid id;
    // In the outbox folder for clipboard images (ours, removed once sent); the user's own
    // file for screenshots saved to a folder.
    QString localPath;
    bool owned = false;
    QString displayName;
    QString filename;
    // The host alias, what it resolved to when the image was taken ("user@host:port", empty
    // when that could not be told), and the remote folder setting for it.
    QString host;
    QString resolvedTarget;
    QString remoteDir;
    QDateTime queuedAt;
    QString lastError;

    bool operator==(const WaitingImage&) const = default;
};

// Waiting images and their records in a private folder that survives logout, a crash and a
// reboot: $XDG_STATE_HOME/Ferrywick/outbox (0700). The records are one JSON file, written
// atomically:
//   {"version":1,"images":[{"id","file","owned","displayName","filename","host",
//                           "resolvedTarget","remoteDir","queuedAt","lastError"}, ...]}
// "file" is a name in the folder when "owned", else an absolute path; dates are ISO 8601 UTC.
// Keys a version does not know are ignored, so a later version can add some.
class Outbox {
public:
    static constexpr int maxImages = 500;
    static constexpr qint64 maxBytes = 500LL * 1024 * 1024;
    static constexpr int version = 1;

    // The default folder when empty.
    explicit Outbox(QString folder = {});

    static QString defaultFolder();
    const QString& folder() const { return m_folder; }

    // Reads the records; a missing file is an empty outbox. Records whose files are gone stay,
    // so that the user is told about them.
    void load();
    const QList<WaitingImage>& images() const { return m_images; }
    QList<WaitingImage> imagesFor(const QString& host) const;
    qsizetype size() const { return m_images.size(); }

    // Keeps an image; an owned one is moved into the folder first. Returns the sentence that
    // says why it could not be kept (the outbox is full, the folder cannot be written).
    std::optional<QString> add(WaitingImage image);
    // Forgets the image and removes its file when it is ours.
    void remove(const QUuid& id);
    void setLastError(const QUuid& id, const QString& error);
    // Every waiting image, files included.
    void clear();

private:
    bool ensureFolder() const;
    bool save() const;
    qint64 bytesHeld() const;

    QString m_folder;
    QList<WaitingImage> m_images;
};
