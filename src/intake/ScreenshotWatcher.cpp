#include "ScreenshotWatcher.h"

#include <QDir>
#include <QElapsedTimer>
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

// A new file is acted on when it appears, is closed after writing or is moved in. Writes
// only mark a file that is already being waited for as still open.
constexpr uint32_t watchedEvents = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_ONLYDIR;

constexpr auto stabilityStep = 250ms;
constexpr int stabilitySteps = 11;
// How long a file still open for writing after the stability wait is waited for.
constexpr auto openFileLimit = 60s;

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
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { readEvents(); });
}

void ScreenshotWatcher::stop() {
    m_notifier.reset();
    if (m_fileDescriptor >= 0)
        ::close(m_fileDescriptor);
    m_fileDescriptor = -1;
    ++m_run;
}

void ScreenshotWatcher::readEvents() {
    alignas(inotify_event) char buffer[4096];
    bool overflowed = false;
    ssize_t length = 0;
    while ((length = ::read(m_fileDescriptor, buffer, sizeof buffer)) > 0) {
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += ssize_t(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                overflowed = true;
                continue;
            }
            if (event->len == 0 || (event->mask & IN_ISDIR))
                continue;
            const QString name = QFile::decodeName(event->name);
            if (!isCandidateName(name))
                continue;
            const QString path = m_folder + QLatin1Char('/') + name;
            if (event->mask & IN_CREATE) {
                m_openForWriting.insert(path);
                consider(path);
            } else if (event->mask & IN_MODIFY) {
                if (m_waiting.contains(path))
                    m_openForWriting.insert(path);
            } else if (event->mask & IN_CLOSE_WRITE) {
                m_openForWriting.remove(path);
                consider(path);
            } else if (event->mask & IN_MOVED_TO) {
                consider(path);
            }
        }
    }
    // Events were lost: the folder itself tells what is new.
    if (overflowed)
        scanForNewScreenshots();
}

void ScreenshotWatcher::consider(const QString& path) {
    if (m_knownPaths.contains(path) || !QFileInfo(path).isFile() || QFileInfo(path).isSymLink())
        return;
    // Marked before the wait, so the many events of one write start a single wait.
    m_knownPaths.insert(path);
    reportWhenStable(path, m_run);
}

void ScreenshotWatcher::seedExistingFiles() {
    const QStringList files = imageFiles();
    m_knownPaths = QSet<QString>(files.begin(), files.end());
}

void ScreenshotWatcher::scanForNewScreenshots() {
    for (const QString& path : imageFiles())
        consider(path);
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
    m_waiting.insert(path);
    bool stable = co_await waitUntilStable(path);
    // A program still writing after the wait (a slow disk, a large image) is given until it
    // closes the file, within a bound.
    QElapsedTimer open;
    open.start();
    while (self && self->m_openForWriting.contains(path) &&
           open.elapsed() < std::chrono::milliseconds(openFileLimit).count()) {
        co_await QCoro::sleepFor(stabilityStep);
        stable = fileSize(path) > 0;
    }
    if (!self)
        co_return;
    m_waiting.remove(path);
    m_openForWriting.remove(path);
    if (stable && m_run == run)
        m_onNewFile(path);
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
