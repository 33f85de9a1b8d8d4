#include "IniPreferencesStore.h"
#include "StoredPreferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The store the program really uses, over real files: what an earlier version wrote must read
// back the same, and what is written must survive a restart (a new store on the same file).
class IniPreferencesStoreTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString copyOfStoredFile() {
        const QString path = m_dir.filePath(QStringLiteral("copy/Ferrywick.conf"));
        QFile::remove(path);
        QDir().mkpath(m_dir.filePath(QStringLiteral("copy")));
        if (!QFile::copy(StoredPreferences::filePath(), path))
            return {};
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return path;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY2(QFile::exists(StoredPreferences::filePath()), qPrintable(StoredPreferences::filePath()));
    }

    void readsAFileTheProgramWrote() {
        const QString path = copyOfStoredFile();
        QVERIFY(!path.isEmpty());
        IniPreferencesStore store(path);
        QCOMPARE(Settings::load(store), StoredPreferences::settings());
        QCOMPARE(store.boolean(StoredPreferences::isOnKey), std::optional(false));
        const auto history = store.data(StoredPreferences::historyKey);
        QVERIFY(history);
        QCOMPARE(LastUpload::listFromJson(*history), std::optional(StoredPreferences::history()));
        // A one-element list is where QSettings' own list form would come back as plain text.
        QCOMPARE(store.stringList(StoredPreferences::firstSuccessHostsKey),
                 std::optional(QStringList{"devbox"}));
        QCOMPARE(store.data(StoredPreferences::skippedVersionKey), std::optional(QByteArray("1.4.0")));
    }

    // Pins the format on disk: the same values written anew give the same bytes.
    void writesTheSameBytesAgain() {
        const QString path = m_dir.filePath(QStringLiteral("fresh/Ferrywick.conf"));
        {
            IniPreferencesStore store(path);
            store.setData(StoredPreferences::skippedVersionKey, "1.4.0");
            store.setStringList(StoredPreferences::firstSuccessHostsKey, {QStringLiteral("devbox")});
            store.setData(StoredPreferences::historyKey,
                          LastUpload::listToJson(StoredPreferences::history()));
            store.setBoolean(StoredPreferences::isOnKey, false);
            StoredPreferences::settings().save(store);
        }
        QCOMPARE(readAll(path), readAll(StoredPreferences::filePath()));
    }

    void valuesSurviveARestart_data() {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("flag");
        QTest::addRow("empty") << QStringList() << QByteArray() << false;
        QTest::addRow("one element") << QStringList{"only"} << QByteArray("x") << true;
        QTest::addRow("INI syntax inside")
            << QStringList{"a,b", "k=v; #c", "[General]", "\"quoted\"", "back\\slash"}
            << QByteArray("key=value\n[Section]\n") << true;
        QTest::addRow("blank and non-ASCII")
            << QStringList{"", " ", "zoë", "日本", "line\nbreak"} << QByteArray("\0\xff\r\n", 4) << false;
    }

    void valuesSurviveARestart() {
        QFETCH(QStringList, list);
        QFETCH(QByteArray, data);
        QFETCH(bool, flag);
        const QString path = m_dir.filePath(QStringLiteral("restart/%1.conf").arg(QTest::currentDataTag()));
        {
            IniPreferencesStore store(path);
            store.setStringList(QStringLiteral("list"), list);
            store.setData(QStringLiteral("data"), data);
            store.setBoolean(QStringLiteral("flag"), flag);
        }
        IniPreferencesStore reopened(path);
        QCOMPARE(reopened.stringList(QStringLiteral("list")), std::optional(list));
        QCOMPARE(reopened.data(QStringLiteral("data")), std::optional(data));
        QCOMPARE(reopened.boolean(QStringLiteral("flag")), std::optional(flag));
    }

    // Hand-edited or foreign values read as absent, so the caller's default applies.
    void unreadableValuesReadAsAbsent_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addRow("Boolean as number") << QByteArray("flag=1");
        QTest::addRow("Boolean as yes") << QByteArray("flag=yes");
        QTest::addRow("Boolean in capitals") << QByteArray("flag=True");
        QTest::addRow("list in QSettings' own form") << QByteArray("list=a, b");
        QTest::addRow("list as a JSON object") << QByteArray("list=@ByteArray({\\\"a\\\":1})");
        QTest::addRow("list with a number") << QByteArray("list=@ByteArray([\\\"a\\\",1])");
        QTest::addRow("data as plain text") << QByteArray("data=plain");
    }

    void unreadableValuesReadAsAbsent() {
        QFETCH(QByteArray, line);
        const QString path = m_dir.filePath(QStringLiteral("edited/%1.conf").arg(QTest::currentDataTag()));
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[General]\n" + line + '\n');
        file.close();
        IniPreferencesStore store(path);
        QVERIFY(!store.boolean(QStringLiteral("flag")));
        QVERIFY(!store.stringList(QStringLiteral("list")));
        QVERIFY(!store.data(QStringLiteral("data")));
    }
};

QTEST_GUILESS_MAIN(IniPreferencesStoreTest)
#include "IniPreferencesStoreTest.moc"
