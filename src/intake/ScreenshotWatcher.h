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

private:
    void seedExistingFiles();
    void scanForNewScreenshots();
    QStringList imageFiles() const;
    QCoro::Task<> reportWhenStable(QString path, quint64 run);
    void drainEvents();

    static QCoro::Task<bool> waitUntilStable(QString path);
    static qint64 fileSize(const QString& path);

    QString m_folder;
    std::function<void(QString)> m_onNewFile;
    QSet<QString> m_knownPaths;
    int m_fileDescriptor = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    // Moves on every start() and stop(), so a wait begun in an earlier run reports nothing.
    quint64 m_run = 0;
};
