#include "ClipboardWatcher.h"
#include "FakePasteboard.h"
#include "ImageSource.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QImage>
#include <QTest>

#include <memory>

namespace {

QByteArray png(QColor colour) {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

QByteArray tiff(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "tiff");
    return bytes;
}

// Delivers the tick queued by the change notification; no timer involved.
void deliverNotifications() {
    QCoreApplication::processEvents();
}

// The same, then waits until what the tick took off the clipboard has been converted and
// handed on.
void deliverNotifications(const ClipboardWatcher& watcher) {
    deliverNotifications();
    QDeadlineTimer limit(std::chrono::seconds(20));
    while (watcher.isConverting() && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

} // namespace

class ClipboardWatcherTest : public QObject {
    Q_OBJECT

private slots:
    void sequencesOfCopies_data() {
        QTest::addColumn<QStringList>("copies");
        QTest::addColumn<QStringList>("handedOn");
        QTest::addRow("one image") << QStringList{"A"} << QStringList{"A"};
        QTest::addRow("same image twice") << QStringList{"A", "A"} << QStringList{"A"};
        QTest::addRow("A, text, A") << QStringList{"A", "text", "A"} << QStringList{"A"};
        QTest::addRow("A, B, A") << QStringList{"A", "B", "A"} << QStringList{"A", "B", "A"};
        QTest::addRow("text only") << QStringList{"text", "text"} << QStringList{};
        QTest::addRow("broken image skipped") << QStringList{"broken", "A"} << QStringList{"A"};
        QTest::addRow("broken image keeps last fingerprint")
            << QStringList{"A", "broken", "A"} << QStringList{"A"};
    }

    void sequencesOfCopies() {
        QFETCH(QStringList, copies);
        QFETCH(QStringList, handedOn);
        const QHash<QString, QByteArray> images{{"A", png(Qt::red)}, {"B", png(Qt::blue)}};

        FakePasteboard pb;
        QList<QByteArray> received;
        // The hash comes along so that the upload need not work it out again; a wrong one would
        // name the image's local file after other content.
        QStringList hashes;
        ClipboardWatcher watcher(pb, [&](QByteArray bytes, QString sha256) {
            received.append(bytes);
            hashes.append(sha256);
        });
        watcher.start();
        for (const QString& copy : copies) {
            if (copy == QLatin1String("text"))
                pb.copyText(QStringLiteral("/remote/path.png"));
            else if (copy == QLatin1String("broken"))
                pb.copyPng("\x89PNG but nothing else");
            else
                pb.copyPng(images.value(copy));
            deliverNotifications(watcher);
        }

        QList<QByteArray> expected;
        for (const QString& name : handedOn)
            expected.append(images.value(name));
        QCOMPARE(received, expected);
        for (qsizetype i = 0; i < received.size(); ++i)
            QCOMPARE(hashes.at(i), ImageSource::hash(received.at(i)));
    }

    void imageAlreadyThereAtStartIsNotHandedOn() {
        FakePasteboard pb;
        pb.copyPng(png(Qt::red));
        QList<QByteArray> received;
        ClipboardWatcher watcher(pb, [&](QByteArray bytes, QString) { received.append(bytes); });
        pb.copyPng(png(Qt::green)); // copied after creation but before start
        deliverNotifications(watcher);
        watcher.start();
        deliverNotifications(watcher);
        QVERIFY(received.isEmpty());

        pb.copyPng(png(Qt::blue));
        deliverNotifications(watcher);
        QCOMPARE(received, QList<QByteArray>{png(Qt::blue)});
    }

    void onlyContentPresentAtTickIsSeen() {
        FakePasteboard pb;
        QList<QByteArray> received;
        ClipboardWatcher watcher(pb, [&](QByteArray bytes, QString) { received.append(bytes); });
        watcher.start();
        pb.copyPng(png(Qt::red));
        pb.copyPng(png(Qt::blue));
        deliverNotifications(watcher);
        QCOMPARE(received, QList<QByteArray>{png(Qt::blue)});
    }

    void pollsOnlyWhereChangesGoUnannounced() {
        FakePasteboard announcing;
        ClipboardWatcher quiet(announcing, [](QByteArray, QString) {});
        quiet.start();
        QVERIFY(!quiet.isPolling());

        FakePasteboard silent;
        silent.announces = false;
        ClipboardWatcher polling(silent, [](QByteArray, QString) {});
        polling.start();
        QVERIFY(polling.isPolling());
        polling.stop();
        QVERIFY(!polling.isPolling());
    }

    void timerPicksUpChangesWithoutNotification() {
        FakePasteboard pb;
        pb.announces = false;
        QList<QByteArray> received;
        ClipboardWatcher watcher(pb, [&](QByteArray bytes, QString) { received.append(bytes); });
        watcher.start();
        pb.png = png(Qt::red);
        ++pb.count; // moved silently, as when a notification is lost
        deliverNotifications(watcher);
        QVERIFY(received.isEmpty());
        QTRY_COMPARE(received, QList<QByteArray>{png(Qt::red)});
    }

    void nothingAfterStop() {
        FakePasteboard pb;
        pb.announces = false;
        QList<QByteArray> received;
        ClipboardWatcher watcher(pb, [&](QByteArray bytes, QString) { received.append(bytes); });
        watcher.start();
        pb.copyPng(png(Qt::red)); // its tick is queued but not yet run
        watcher.stop();
        deliverNotifications(watcher);
        pb.png = png(Qt::blue);
        ++pb.count;

        // A running watcher started after the stop ticks no earlier than the stopped one's
        // timer would have, so once it reports, the stopped one has had every chance.
        QList<QByteArray> sentinel;
        ClipboardWatcher other(pb, [&](QByteArray bytes, QString) { sentinel.append(bytes); });
        other.start();
        pb.png = png(Qt::green);
        ++pb.count;
        QTRY_COMPARE(sentinel.size(), 1);
        QVERIFY(received.isEmpty());
    }

    void droppedWatcherWithQueuedTick() {
        FakePasteboard pb;
        QList<QByteArray> received;
        auto* watcher = new ClipboardWatcher(pb, [&](QByteArray bytes, QString) { received.append(bytes); });
        watcher->start();
        pb.copyPng(png(Qt::red));
        watcher->stop();
        delete watcher;
        deliverNotifications();
        QVERIFY(received.isEmpty());
    }

    // Only a running watcher lets the pasteboard fetch, and it lets go of each copy it looked at,
    // image or not.
    void readsOnlyWhileRunningAndLetsGo() {
        FakePasteboard pb;
        QList<QByteArray> received;
        auto watcher = std::make_unique<ClipboardWatcher>(
            pb, [&](QByteArray bytes, QString) { received.append(bytes); });
        QVERIFY(!pb.isWatched());
        pb.copyPng(png(Qt::red));
        deliverNotifications(*watcher);

        watcher->start();
        QVERIFY(pb.isWatched());
        pb.copyPng(png(Qt::blue));
        deliverNotifications(*watcher);
        pb.copyText(QStringLiteral("words"));
        deliverNotifications(*watcher);
        QCOMPARE(received, QList<QByteArray>{png(Qt::blue)});
        QCOMPARE(pb.releases, 2);

        watcher->stop();
        QVERIFY(!pb.isWatched());
        pb.copyPng(png(Qt::green));
        deliverNotifications(*watcher);
        watcher->start();
        watcher.reset();
        QVERIFY(!pb.isWatched());
        QCOMPARE(pb.unwatchedReads, 0);
        QCOMPARE(received.size(), 1);
    }

    // A TIFF takes long to convert; a PNG copied right after it still comes second, and what was
    // being converted when the watcher stopped is never handed on.
    void slowConversionsKeepOrderAndEndAtStop() {
        FakePasteboard pb;
        QList<QByteArray> received;
        ClipboardWatcher watcher(pb, [&](QByteArray bytes, QString) { received.append(bytes); });
        watcher.start();
        pb.clear();
        pb.tiff = tiff(QSize(3000, 2000));
        pb.bump();
        deliverNotifications();
        // Its digest came with it, which spares it the conversion thread, but not the wait.
        pb.copyPng(png(Qt::blue), ImageSource::hash(png(Qt::blue)));
        deliverNotifications(watcher);
        QCOMPARE(received.size(), 2);
        QCOMPARE(QImage::fromData(received.first(), "png").size(), QSize(3000, 2000));
        QCOMPARE(received.last(), png(Qt::blue));

        pb.clear();
        pb.tiff = tiff(QSize(3000, 1999));
        pb.bump();
        deliverNotifications();
        QVERIFY(watcher.isConverting());
        watcher.stop();
        deliverNotifications(watcher);
        QCOMPARE(received.size(), 2);
    }

    // The reader's digest is taken as it came, and the image handed on at the tick itself; bytes
    // that are no PNG are still refused.
    void pngWithItsDigestIsHandedOnAtTheTick() {
        FakePasteboard pb;
        QList<QString> digests;
        ClipboardWatcher watcher(pb, [&](QByteArray, QString sha256) { digests.append(sha256); });
        watcher.start();
        pb.copyPng(QByteArrayLiteral("not a png"), QStringLiteral("digest-0"));
        deliverNotifications();
        pb.copyPng(png(Qt::red), QStringLiteral("digest-1"));
        deliverNotifications();
        QVERIFY(!watcher.isConverting());
        QCOMPARE(digests, QList<QString>{QStringLiteral("digest-1")});
    }

    void restartForgetsNothingButSkipsCurrentContent() {
        FakePasteboard pb;
        QList<QByteArray> received;
        ClipboardWatcher watcher(pb, [&](QByteArray bytes, QString) { received.append(bytes); });
        watcher.start();
        pb.copyPng(png(Qt::red));
        deliverNotifications(watcher);
        watcher.stop();
        pb.copyPng(png(Qt::blue));
        watcher.start();
        deliverNotifications(watcher);
        pb.copyPng(png(Qt::red)); // still the last image handed on
        deliverNotifications(watcher);
        QCOMPARE(received, QList<QByteArray>{png(Qt::red)});
    }
};

int runClipboardWatcherTest(int argc, char** argv) {
    ClipboardWatcherTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ClipboardWatcherTest.moc"
