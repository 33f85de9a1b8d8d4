#include "ScreenshotWatcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

void appendTo(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Grows a file by one block every 100 ms, always faster than the watcher's 250 ms readings.
class GrowingFile {
public:
    GrowingFile(QString path, int blocks)
        : m_path(std::move(path))
        , m_blocks(blocks) {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(100);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            appendTo(m_path, QByteArray(1024, 'x'));
            if (++m_written == m_blocks)
                m_timer.stop();
        });
        appendTo(m_path, QByteArray(1024, 'x'));
        m_timer.start();
    }

    int written() const { return m_written; }
    bool finished() const { return m_written == m_blocks; }

private:
    QString m_path;
    int m_blocks;
    int m_written = 0;
    QTimer m_timer;
};

} // namespace

class ScreenshotWatcherTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
        m_reported.clear();
    }

    void preExistingFilesAreNeverReported() {
        appendTo(path("old.png"), "old");
        appendTo(path("older.jpg"), "older");
        auto watcher = startWatcher(m_folder->path());
        appendTo(path("old.png"), "modified later");
        QFile::rename(path("older.jpg"), path("renamed.jpg.tmp"));
        QFile::rename(path("renamed.jpg.tmp"), path("older.jpg"));
        waitForSentinel();
        QCOMPARE(m_reported, QStringList{path("sentinel.png")});
    }

    void namesAndKinds_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("reported");
        QTest::addRow("extension in capitals") << "shot.PNG" << false << true;
        QTest::addRow("jpeg") << "photo.jpeg" << false << true;
        QTest::addRow("heic") << "photo.heic" << false << true;
        QTest::addRow("numbered screenshot") << "Screenshot 1.png" << false << true;
        QTest::addRow("gif") << "shot.gif" << false << false;
        QTest::addRow("tiff") << "shot.tiff" << false << false;
        QTest::addRow("hidden") << ".shot.png" << false << false;
        QTest::addRow("Screenshot dot") << "Screenshot.png" << false << false;
        QTest::addRow("folder with image name") << "x.png" << true << false;
    }

    void namesAndKinds() {
        QFETCH(QString, name);
        QFETCH(bool, folder);
        QFETCH(bool, reported);
        auto watcher = startWatcher(m_folder->path());
        if (folder)
            QVERIFY(QDir(m_folder->path()).mkdir(name));
        else
            appendTo(path(name), "image bytes");
        waitForSentinel();
        QCOMPARE(m_reported.contains(path(name)), reported);
        QCOMPARE(m_reported.size(), reported ? 2 : 1);
    }

    void growingFileIsReportedOnceAtTheLimitAndEmptyFileNever() {
        auto watcher = startWatcher(m_folder->path());
        appendTo(path("empty.png"), QByteArray());
        GrowingFile growing(path("growing.png"), 40);
        int writtenWhenReported = -1;
        QTRY_VERIFY_WITH_TIMEOUT(m_reported.contains(path("growing.png")), 10000);
        writtenWhenReported = growing.written();
        // Still growing when reported: the three-second limit was reached, not a steady size.
        QVERIFY2(writtenWhenReported >= 20 && !growing.finished(),
                 qPrintable(QString::number(writtenWhenReported)));

        QTRY_VERIFY_WITH_TIMEOUT(growing.finished(), 10000);
        waitForSentinel();
        QCOMPARE(m_reported, (QStringList{path("growing.png"), path("sentinel.png")}));
    }

    // A program that keeps its file open past the stability wait (a slow writer pausing
    // between parts) is waited for until it closes the file: the whole image is reported.
    void fileHeldOpenIsReportedOnceClosed() {
        qint64 sizeWhenReported = -1;
        ScreenshotWatcher watcher(m_folder->path(), [&](QString p) {
            m_reported.append(p);
            sizeWhenReported = QFileInfo(p).size();
        });
        watcher.start();
        QFile file(path("slow.png"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        int parts = 0;
        QTimer writer;
        QObject::connect(&writer, &QTimer::timeout, [&] {
            file.write(QByteArray(1024, 'x'));
            file.flush();
            // Long pauses: the size stands still for more than the stability wait.
            if (++parts == 3) {
                writer.stop();
                file.close();
            }
        });
        writer.start(2000);
        QTRY_VERIFY_WITH_TIMEOUT(!file.isOpen(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(m_reported.contains(path("slow.png")), 10000);
        QCOMPARE(sizeWhenReported, 3 * 1024);
        QCOMPARE(m_reported.count(path("slow.png")), 1);
    }

    // Tools that write under another name and rename when done: the finished name is
    // reported once, a temporary name never.
    void renamedIntoPlace_data() {
        QTest::addColumn<QString>("written");
        QTest::addRow("from another folder") << "elsewhere";
        QTest::addRow("temporary name in the folder") << "made.png.part";
        QTest::addRow("temporary image name in the folder") << "tmp-4711.png";
    }

    void renamedIntoPlace() {
        QFETCH(QString, written);
        QTemporaryDir elsewhere;
        auto watcher = startWatcher(m_folder->path());
        const QString temporary =
            written == QLatin1String("elsewhere") ? elsewhere.filePath("made.png") : path(written);
        appendTo(temporary, "image");
        QVERIFY(QFile::rename(temporary, path("made.png")));
        waitForSentinel();
        QCOMPARE(m_reported.count(path("made.png")), 1);
        QCOMPARE(m_reported.size(), 2);
    }

    void deletedAndRecreatedIsNotReportedAgain() {
        auto watcher = startWatcher(m_folder->path());
        appendTo(path("again.png"), "first");
        QTRY_COMPARE(m_reported, QStringList{path("again.png")});
        QVERIFY(QFile::remove(path("again.png")));
        appendTo(path("again.png"), "second");
        waitForSentinel();
        QCOMPARE(m_reported, (QStringList{path("again.png"), path("sentinel.png")}));
    }

    // A folder that is not there yet, some levels down, is watched from the moment it is
    // made; one removed and made again is waited for again. Names seen stay seen.
    void missingFolderIsWatchedFromWhenItIsMade() {
        const QString folder = path("a/b/shots");
        auto watcher = startWatcher(folder);
        QSignalSpy presence(watcher.get(), &ScreenshotWatcher::folderPresenceChanged);
        QVERIFY(!watcher->isFolderPresent());
        QVERIFY(QDir().mkpath(folder));
        // Written at once, before the watcher may have looked into the new folder.
        appendTo(folder + QStringLiteral("/first.png"), "image");
        QTRY_COMPARE_WITH_TIMEOUT(m_reported, QStringList{folder + QStringLiteral("/first.png")}, 10000);
        QVERIFY(watcher->isFolderPresent());
        QCOMPARE(presence.count(), 1);

        QVERIFY(QDir(path("a")).removeRecursively());
        QTRY_VERIFY(!watcher->isFolderPresent());
        QVERIFY(QDir().mkpath(folder));
        appendTo(folder + QStringLiteral("/first.png"), "the same name again");
        appendTo(folder + QStringLiteral("/second.png"), "image");
        waitForSentinel(folder);
        QCOMPARE(m_reported.count(folder + QStringLiteral("/first.png")), 1);
        QVERIFY(m_reported.contains(folder + QStringLiteral("/second.png")));
        QCOMPARE(presence.count(), 3);
    }

    // A folder moved into place brings its old pictures along: they are not new. What is
    // saved into it afterwards is.
    void folderMovedIntoPlaceKeepsItsOldFiles() {
        const QString folder = path("shots");
        auto watcher = startWatcher(folder);
        QTemporaryDir elsewhere;
        QVERIFY(QDir().mkpath(elsewhere.filePath("shots")));
        appendTo(elsewhere.filePath("shots/old.png"), "old");
        QVERIFY(QDir().rename(elsewhere.filePath("shots"), folder));
        QTRY_VERIFY(watcher->isFolderPresent());
        waitForSentinel(folder);
        QCOMPARE(m_reported, QStringList{folder + QStringLiteral("/sentinel.png")});
    }

    // A path that is there but no folder cannot be watched: the watcher stays idle.
    void fileInPlaceOfTheFolderLeavesItIdle() {
        appendTo(path("taken"), "a file");
        auto watcher = startWatcher(path("taken"));
        QVERIFY(!watcher->isFolderPresent());
    }

    void nothingReportedAfterStopOrDrop() {
        QStringList fromStopped;
        ScreenshotWatcher stopped(m_folder->path(), [&](QString p) { fromStopped.append(p); });
        stopped.start();
        QStringList fromDropped;
        auto* dropped = new ScreenshotWatcher(m_folder->path(), [&](QString p) { fromDropped.append(p); });
        dropped->start();
        auto running = startWatcher(m_folder->path());

        GrowingFile growing(path("shot.png"), 20);
        // By now every watcher has seen the file and is waiting for it to settle.
        QTRY_VERIFY(growing.written() >= 5);
        stopped.stop();
        delete dropped;

        QTRY_VERIFY_WITH_TIMEOUT(m_reported.contains(path("shot.png")), 10000);
        QVERIFY(fromStopped.isEmpty());
        QVERIFY(fromDropped.isEmpty());
    }

private:
    QString path(const QString& name) const { return m_folder->filePath(name); }

    std::unique_ptr<ScreenshotWatcher> startWatcher(const QString& folder) {
        auto watcher =
            std::make_unique<ScreenshotWatcher>(folder, [this](QString p) { m_reported.append(p); });
        watcher->start();
        return watcher;
    }

    // A file written after the case under test settles no sooner than the files before it,
    // so once it is reported every earlier report has had its chance.
    void waitForSentinel(const QString& folder = {}) {
        const QString sentinel =
            (folder.isEmpty() ? m_folder->path() : folder) + QStringLiteral("/sentinel.png");
        appendTo(sentinel, "sentinel");
        QTRY_VERIFY_WITH_TIMEOUT(m_reported.contains(sentinel), 10000);
    }

    std::unique_ptr<QTemporaryDir> m_folder;
    QStringList m_reported;
};

int runScreenshotWatcherTest(int argc, char** argv) {
    ScreenshotWatcherTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ScreenshotWatcherTest.moc"
