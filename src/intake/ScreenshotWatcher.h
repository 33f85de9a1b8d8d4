#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <memory>

class QSocketNotifier;

// Reports each new image file in one folder once, after it has finished being written.
// Files present at start() are never reported; nor is anything after stop().
//
// A folder that does not exist yet is waited for in its nearest existing parent and
// watched from the moment it appears; one that goes away is waited for again. Nothing
// runs between the system's file events.
class ScreenshotWatcher : public QObject {
    Q_OBJECT

public:
    ScreenshotWatcher(QString folder, std::function<void(QString)> onNewFile, QObject* parent = nullptr);
    ~ScreenshotWatcher() override;

    // Starts, or restarts, watching. A folder that cannot be watched leaves the watcher idle.
    void start();
    void stop();
    const QString& folder() const { return m_folder; }
    // True while the folder itself is watched; false while it is waited for, or idle.
    bool isFolderPresent() const { return m_folderPresent; }

signals:
    void folderPresenceChanged();

private:
    enum class Arrival { atStart, made, movedIn };

    // Watches the folder, or else the nearest parent that exists until the folder appears.
    void arm(Arrival arrival);
    void disarm();
    void setFolderPresent(bool present);
    void seedExistingFiles();
    void scanForNewScreenshots();
    QStringList imageFiles() const;
    QCoro::Task<> reportWhenStable(QString path, quint64 run);
    void readEvents();
    // Starts the wait for a file not seen before.
    void consider(const QString& path);

    static QCoro::Task<bool> waitUntilStable(QString path);
    static qint64 fileSize(const QString& path);

    QString m_folder;
    std::function<void(QString)> m_onNewFile;
    QSet<QString> m_knownPaths;
    // Files being waited for, and those of them a program still has open for writing.
    QSet<QString> m_waiting;
    QSet<QString> m_openForWriting;
    int m_fileDescriptor = -1;
    // The one watch: on the folder while it exists, else on the parent it is waited in.
    int m_watch = -1;
    // While the folder is missing: the name under the watched parent on the way to it.
    QString m_awaitedName;
    bool m_folderPresent = false;
    std::unique_ptr<QSocketNotifier> m_notifier;
    // Moves on every start() and stop(), so a wait begun in an earlier run reports nothing.
    quint64 m_run = 0;
};
