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
class ScreenshotWatcher : public QObject {
    Q_OBJECT

public:
    ScreenshotWatcher(QString folder, std::function<void(QString)> onNewFile, QObject* parent = nullptr);
    ~ScreenshotWatcher() override;

    // Starts, or restarts, watching. A folder that cannot be watched leaves the watcher idle.
    void start();
    void stop();
    const QString& folder() const { return m_folder; }

private:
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
    std::unique_ptr<QSocketNotifier> m_notifier;
    // Moves on every start() and stop(), so a wait begun in an earlier run reports nothing.
    quint64 m_run = 0;
};
