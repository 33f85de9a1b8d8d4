#include "ScreenshotWatcher.h"

#include "LocalFolders.h"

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
constexpr uint32_t folderEvents = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM |
                                  IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// While the folder is missing: what appears in the parent waited in, and that parent's end.
constexpr uint32_t parentEvents = IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr uint32_t watchEnded = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED;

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

// The name under `parent` on the way down to `folder`.
QString nextComponent(const QString& parent, const QString& folder) {
    const QString below = folder.mid(parent.endsWith(u'/') ? parent.size() : parent.size() + 1);
    return below.section(u'/', 0, 0);
}

} // namespace

ScreenshotWatcher::ScreenshotWatcher(QString folder, std::function<void(QString)> onNewFile, QObject* parent)
    : QObject(parent)
    , m_folder(std::move(folder))
    , m_onNewFile(std::move(onNewFile)) {}

ScreenshotWatcher::~ScreenshotWatcher() {
    // Nobody is to be told about a watcher that is going away.
    blockSignals(true);
    stop();
}

void ScreenshotWatcher::start() {
    stop();
    ++m_run;
    seedExistingFiles();

    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return;
    m_fileDescriptor = fd;
    m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { readEvents(); });
    arm(Arrival::atStart);
}

void ScreenshotWatcher::stop() {
    m_notifier.reset();
    if (m_fileDescriptor >= 0)
        ::close(m_fileDescriptor);
    m_fileDescriptor = -1;
    m_watch = -1;
    m_awaitedName.clear();
    setFolderPresent(false);
    ++m_run;
}

void ScreenshotWatcher::arm(Arrival arrival) {
    for (;;) {
        disarm();
        m_watch =
            ::inotify_add_watch(m_fileDescriptor, QFile::encodeName(m_folder).constData(), folderEvents);
        if (m_watch >= 0) {
            if (arrival == Arrival::made) {
                // Everything in a folder made since watching began is new.
                scanForNewScreenshots();
            } else if (arrival == Arrival::movedIn) {
                // A folder moved into place brings its old files along; they are not new.
                const QStringList files = imageFiles();
                m_knownPaths.unite(QSet<QString>(files.begin(), files.end()));
            }
            setFolderPresent(true);
            return;
        }
        setFolderPresent(false);
        // Only a folder that is not there is waited for; one that cannot be watched stays so.
        if (QFileInfo::exists(m_folder))
            return;
        const QString parent = LocalFolders::nearestExistingParent(m_folder);
        if (parent.isEmpty())
            return;
        m_watch = ::inotify_add_watch(m_fileDescriptor, QFile::encodeName(parent).constData(), parentEvents);
        if (m_watch < 0)
            return;
        m_awaitedName = nextComponent(parent, m_folder);
        // It may have been made between the two looks.
        if (!QFileInfo::exists(m_folder))
            return;
        if (arrival == Arrival::atStart)
            arrival = Arrival::made;
    }
}

void ScreenshotWatcher::disarm() {
    if (m_watch >= 0)
        ::inotify_rm_watch(m_fileDescriptor, m_watch);
    m_watch = -1;
    m_awaitedName.clear();
}

void ScreenshotWatcher::setFolderPresent(bool present) {
    if (m_folderPresent == present)
        return;
    m_folderPresent = present;
    emit folderPresenceChanged();
}

void ScreenshotWatcher::readEvents() {
    alignas(inotify_event) char buffer[4096];
    bool overflowed = false;
    bool rearm = false;
    Arrival arrival = Arrival::made;
    ssize_t length = 0;
    while ((length = ::read(m_fileDescriptor, buffer, sizeof buffer)) > 0) {
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += ssize_t(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                overflowed = true;
                continue;
            }
            // Events of a watch given up earlier in this batch.
            if (event->wd != m_watch || rearm)
                continue;
            if (event->mask & watchEnded) {
                rearm = true;
                continue;
            }
            if (event->len == 0)
                continue;
            const QString name = QFile::decodeName(event->name);
            if (!m_folderPresent) {
                if (name == m_awaitedName) {
                    rearm = true;
                    if (event->mask & IN_MOVED_TO)
                        arrival = Arrival::movedIn;
                }
                continue;
            }
            if ((event->mask & IN_ISDIR) || !isCandidateName(name))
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
            } else if (event->mask & (IN_MOVED_FROM | IN_DELETE)) {
                // Nobody will close it here any more: its wait ends with what is there.
                m_openForWriting.remove(path);
            }
        }
    }
    // Events were lost: look again at where things stand.
    if (rearm || (overflowed && !m_folderPresent))
        arm(arrival);
    else if (overflowed)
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
