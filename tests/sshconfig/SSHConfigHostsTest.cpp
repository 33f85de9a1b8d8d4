#include "SSHConfigHosts.h"
#include "TestFiles.h"

#include <QTemporaryDir>
#include <QTest>

class SSHConfigHostsTest : public QObject {
    Q_OBJECT

private slots:
    void load_data() {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QStringList>("expected");

        QTest::addRow("several per line, wildcards skipped, case kept")
            << QByteArray("Host web1 web2 *.internal\nHOST Web1\n") << QStringList{"web1", "Web1", "web2"};
        QTest::addRow("trailing comment cut") << QByteArray("Host db # primary\n") << QStringList{"db"};
        QTest::addRow("commented-out host") << QByteArray("#Host old\n") << QStringList{};
        QTest::addRow("hash inside a name is part of it")
            << QByteArray("Host ab#cd\n") << QStringList{"ab#cd"};
        QTest::addRow("indented, inside Match")
            << QByteArray("Match user me\n    Host inner\n") << QStringList{"inner"};
        QTest::addRow("tab after the keyword") << QByteArray("Host\tweb\n") << QStringList{"web"};
        QTest::addRow("equals after the keyword") << QByteArray("Host=web\n") << QStringList{"web"};
        QTest::addRow("spaced equals sign") << QByteArray("host = web  db\n") << QStringList{"db", "web"};
        QTest::addRow("HostName and bare Host")
            << QByteArray("HostName web\nHost\nHost   \n") << QStringList{};
        QTest::addRow("question mark, bang and quotes")
            << QByteArray("Host db? !prod \"q r\"\n") << QStringList{"!prod", "q r"};
        QTest::addRow("duplicates removed") << QByteArray("Host a\nHost b a\n") << QStringList{"a", "b"};
        QTest::addRow("numeric and case-insensitive order")
            << QByteArray("Host web10\nHost web2\nHost Web3\n") << QStringList{"web2", "Web3", "web10"};
        QTest::addRow("CR LF and other line breaks")
            << QByteArray("Host a\r\nHost b\rHost c\x0bHost d\xe2\x80\xa8Host e")
            << QStringList{"a", "b", "c", "d", "e"};
        QTest::addRow("not UTF-8") << QByteArray("Host good\nHost caf\xe9\n") << QStringList{};
        QTest::addRow("byte order mark") << QByteArray("\xef\xbb\xbfHost first\n") << QStringList{"first"};
    }

    void load() {
        QFETCH(QByteArray, config);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral(".ssh/config"));
        QVERIFY(TestFiles::write(path, config));
        QCOMPARE(SSHConfigHosts::load(path), expected);
    }

    void missingOrUnreadableFileGivesNothing() {
        QTemporaryDir dir;
        QCOMPARE(SSHConfigHosts::load(dir.filePath(QStringLiteral("missing"))), QStringList());
        QCOMPARE(SSHConfigHosts::load(dir.path()), QStringList()); // a folder
    }

    void defaultPathIsInHome() {
        // main() points HOME at a private temporary folder.
        const QString path = QDir::homePath() + QStringLiteral("/.ssh/config");
        QCOMPARE(SSHConfigHosts::defaultConfigPath(), path);
        QVERIFY(TestFiles::write(path, "Host mine\n"));
        QCOMPARE(SSHConfigHosts::load(), QStringList{"mine"});
        QVERIFY(QFile::remove(path));
    }
};

int runSSHConfigHostsTest(int argc, char** argv) {
    SSHConfigHostsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "SSHConfigHostsTest.moc"
