/*
 * Checks the Outbox class on real files: add() takes an image in, load() reads the records back,
 * and remove() drops one together with its file. Each test has its own QTemporaryDir, which also
 * holds the source files, so a test can see whether a file was moved or left alone. An Outbox
 * object holds a list in memory beside outbox.json in its folder, and a second object on the same
 * folder stands for a restart. The tests also pin the JSON keys, since files already on disk must
 * stay readable.
 */
#include "Outbox.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The fixed UTC time makes the stored text predictable: 9:30 on 1 December 2026 must come out as
// "2026-12-01T09:30:00.000Z". The id is new on each call, so remove() can single out one record.
WaitingImage imageAt(const QString& path, const QString& name) {
    WaitingImage image;
    image.id = QUuid::createUuid();
    image.localPath = path;
    image.owned = true;
    image.displayName = name;
    image.filename = name;
    image.host = QStringLiteral("devbox");
    image.resolvedTarget = QStringLiteral("deploy@10.0.0.5:22");
    image.remoteDir = QStringLiteral("~/.ferrywick");
    image.queuedAt = QDateTime(QDate(2026, 12, 1), QTime(9, 30), Qt::UTC);
    return image;
}

// The QFile closes when it leaves scope, so the content is on disk before the caller uses the
// returned path.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content) {
    QFile file(dir.filePath(name));
    file.open(QIODevice::WriteOnly);
    file.write(content);
    return file.fileName();
}

} // namespace

// The outbox's own records: what a later version must read, and its bound.
class OutboxTest : public QObject {
    Q_OBJECT

private slots:
    void recordsReadBackAfterARestart() {
        QTemporaryDir dir;
        const QString folder = dir.filePath("state/Ferrywick/outbox");
        Outbox outbox(folder);
        const QString source = writeFile(dir, "shot.png", "png bytes");
        WaitingImage image = imageAt(source, "screenshot-1.png");
        // add() returns an optional sentence: an empty optional means the image was taken, a value
        // says why it was refused.
        QVERIFY(!outbox.add(image));
        // Moved in under a name of its own, private.
        QVERIFY(!QFile::exists(source));
        const QString kept = outbox.images().first().localPath;
        QCOMPARE(QFileInfo(kept).path(), folder);
        // In QFileDevice's flags the two low hex digits hold the group's and the others' rights,
        // so a zero result leaves access to the owner alone.
        QCOMPARE(QFileInfo(folder).permissions() & 0x0077, QFileDevice::Permissions());

        Outbox again(folder);
        // This object shares nothing with the first except the folder, so whatever it lists came
        // from disk.
        again.load();
        image.localPath = kept;
        QCOMPARE(again.images(), QList<WaitingImage>{image});

        QFile records(folder + "/outbox.json");
        QVERIFY(records.open(QIODevice::ReadOnly));
        const QJsonObject root = QJsonDocument::fromJson(records.readAll()).object();
        QCOMPARE(root.value("version").toInt(), 1);
        const QJsonObject stored = root.value("images").toArray().first().toObject();
        // The record holds a bare file name; load() joins it to the folder again, as
        // foreignRecords() checks with a.png.
        QCOMPARE(stored.value("file").toString(), QFileInfo(kept).fileName());
        QCOMPARE(stored.value("queuedAt").toString(), QStringLiteral("2026-12-01T09:30:00.000Z"));
        QCOMPARE(stored.value("resolvedTarget").toString(), image.resolvedTarget);

        again.remove(image.id);
        QVERIFY(!QFile::exists(kept));
        QVERIFY(again.images().isEmpty());
    }

    // Records written by another version: unknown keys are ignored, and an owned file named
    // by a path (out of the folder) is never taken.
    void foreignRecords() {
        QTemporaryDir dir;
        QFile records(dir.filePath("outbox.json"));
        QVERIFY(records.open(QIODevice::WriteOnly));
        records.write(R"({"version":2,"later":true,"images":[
            {"id":"6f1c2c3e-57a4-4c8e-9b0d-2b7f5c1d0a11","file":"a.png","owned":true,"displayName":"a",
             "filename":"a.png","host":"devbox","remoteDir":"~/x","queuedAt":"2026-12-01T09:30:00.000Z",
             "priority":3},
            {"id":"7f1c2c3e-57a4-4c8e-9b0d-2b7f5c1d0a11","file":"../../etc/passwd","owned":true,
             "filename":"p.png","host":"devbox"}]})");
        records.close();
        Outbox outbox(dir.path());
        outbox.load();
        QCOMPARE(outbox.size(), 1);
        QCOMPARE(outbox.images().first().localPath, dir.filePath("a.png"));
    }

    void boundedWithASentence() {
        QTemporaryDir dir;
        Outbox outbox(dir.filePath("outbox"));
        // add() moves its source away, so each round needs a file of its own.
        for (int i = 0; i < Outbox::maxImages; ++i)
            QVERIFY(!outbox.add(
                imageAt(writeFile(dir, QString::number(i), "x"), QStringLiteral("%1.png").arg(i))));
        const QString refused = writeFile(dir, "one-more", "x");
        const auto sentence = outbox.add(imageAt(refused, "one-more.png"));
        QCOMPARE(
            sentence.value_or(QString()),
            QStringLiteral("one-more.png could not be kept to send later: 500 images are already waiting. "
                           "Send or discard them first."));
        // A refusal comes before the move: the source file stays where the caller had it.
        QVERIFY(QFile::exists(refused));
        QCOMPARE(outbox.size(), Outbox::maxImages);
    }
};

QTEST_GUILESS_MAIN(OutboxTest)
#include "OutboxTest.moc"
