#include "ScreenshotWatcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSocketNotifier>

#include <QCoroTimer>

#include <chrono>
#include <sys/inotify.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// IN_MODIFY on a folder also reports writes into the files inside it, which
// QFileSystemWatcher's folder watch leaves out.
constexpr uint32_t watchedEvents =
    IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVED_TO | IN_MOVED_FROM | IN_ONLYDIR;

constexpr auto stabilityStep = 250ms;
constexpr int stabilitySteps = 11;

bool isCandidateName(const QString& name) {
    if (name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1String("Screenshot.")))
        return false;
    const QString extension = QFileInfo(name).suffix().toLower();
    return extension == QLatin1String("png") || extension == QLatin1String("jpg") ||
           extension == QLatin1String("jpeg") || extension == QLatin1String("heic");
}

} // namespace

ScreenshotWatcher::ScreenshotWatcher(QString folder, std::function<void(QString)> onNewFile, QObject* parent)
    : QObject(parent)
    , m_folder(std::move(folder))
    , m_onNewFile(std::move(onNewFile)) {}

ScreenshotWatcher::~ScreenshotWatcher() {
    stop();
}

void ScreenshotWatcher::start() {
    stop();
    ++m_run;
    seedExistingFiles();

    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return;
    if (::inotify_add_watch(fd, QFile::encodeName(m_folder).constData(), watchedEvents) < 0) {
        ::close(fd);
        return;
    }
    m_fileDescriptor = fd;
    m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
        drainEvents();
        scanForNewScreenshots();
    });
}

void ScreenshotWatcher::stop() {
    m_notifier.reset();
    if (m_fileDescriptor >= 0)
        ::close(m_fileDescriptor);
    m_fileDescriptor = -1;
    ++m_run;
}

void ScreenshotWatcher::drainEvents() {
    // One scan answers every event read so far; their details do not matter.
    alignas(inotify_event) char buffer[4096];
    while (::read(m_fileDescriptor, buffer, sizeof buffer) > 0) {
    }
}

void ScreenshotWatcher::seedExistingFiles() {
    const QStringList files = imageFiles();
    m_knownPaths = QSet<QString>(files.begin(), files.end());
}

void ScreenshotWatcher::scanForNewScreenshots() {
    for (const QString& path : imageFiles()) {
        if (m_knownPaths.contains(path))
            continue;
        // Marked before the wait, so the many events of one write start a single wait.
        m_knownPaths.insert(path);
        reportWhenStable(path, m_run);
    }
}

QStringList ScreenshotWatcher::imageFiles() const {
    // Links are left out: only a regular file in the folder itself is a new screenshot.
    const QFileInfoList entries =
        QDir(m_folder).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Unsorted);
    QStringList paths;
    for (const QFileInfo& entry : entries) {
        if (isCandidateName(entry.fileName()))
            paths.append(entry.filePath());
    }
    return paths;
}

QCoro::Task<> ScreenshotWatcher::reportWhenStable(QString path, quint64 run) {
    QPointer<ScreenshotWatcher> self(this);
    const bool stable = co_await waitUntilStable(path);
    if (stable && self && self->m_run == run)
        self->m_onNewFile(path);
}

QCoro::Task<bool> ScreenshotWatcher::waitUntilStable(QString path) {
    qint64 previous = fileSize(path);
    bool matched = false;
    for (int step = 0; step < stabilitySteps; ++step) {
        co_await QCoro::sleepFor(stabilityStep);
        const qint64 size = fileSize(path);
        if (size > 0 && size == previous) {
            if (matched)
                co_return true;
            matched = true;
        } else {
            matched = false;
        }
        previous = size;
    }
    // A file still growing after three seconds is reported all the same, unless it is empty.
    co_await QCoro::sleepFor(stabilityStep);
    co_return fileSize(path) > 0;
}

qint64 ScreenshotWatcher::fileSize(const QString& path) {
    const QFileInfo info(path);
    return info.exists() ? info.size() : -1;
}
