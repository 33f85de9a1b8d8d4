/*
 * Checks the host lists read from ssh config text, for one file alone and with its Include lines
 * followed. Table rows pair config bytes with the expected names; each row is written to disk,
 * read back through SSHConfigHosts and compared as an ordered list, so sorting and duplicates
 * count as much as content. For included hosts, ssh -G gives a second verdict on the same files.
 * Those tests work in ~/.ssh under the current HOME and clean up after themselves, so HOME must be
 * a throwaway folder.
 */
#include "SSHConfigHosts.h"
#include "OpenSshOracle.h"
#include "TestFiles.h"

#include <QHash>
#include <QTemporaryDir>
#include <QTest>

class SSHConfigHostsTest : public QObject {
    Q_OBJECT

private slots:
    void load_data() {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QStringList>("expected");

        // The keyword matches in any case, but names differing only in case stay separate entries,
        // sorted side by side.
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
        // HostName starts with the letters of Host, so the keyword has to be compared as a whole
        // word.
        QTest::addRow("HostName and bare Host")
            << QByteArray("HostName web\nHost\nHost   \n") << QStringList{};
        // Only db? is dropped as a pattern: a leading bang does not exclude a name, and quotes
        // keep "q r" as one name.
        QTest::addRow("question mark, bang and quotes")
            << QByteArray("Host db? !prod \"q r\"\n") << QStringList{"!prod", "q r"};
        QTest::addRow("duplicates removed") << QByteArray("Host a\nHost b a\n") << QStringList{"a", "b"};
        // Plain character order would give Web3, web10, web2; here case is ignored and 10 counts
        // as a number above 3.
        QTest::addRow("numeric and case-insensitive order")
            << QByteArray("Host web10\nHost web2\nHost Web3\n") << QStringList{"web2", "Web3", "web10"};
        QTest::addRow("CR LF and other line breaks")
            << QByteArray("Host a\r\nHost b\rHost c\x0bHost d\xe2\x80\xa8Host e")
            << QStringList{"a", "b", "c", "d", "e"};
        // One invalid byte empties the whole result, so even the readable name good is not listed.
        QTest::addRow("not UTF-8") << QByteArray("Host good\nHost caf\xe9\n") << QStringList{};
        QTest::addRow("byte order mark") << QByteArray("\xef\xbb\xbfHost first\n") << QStringList{"first"};
    }

    void load() {
        QFETCH(QByteArray, config);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        // The new temporary folder has no .ssh yet, so this write also depends on the parent
        // folder being created.
        const QString path = dir.filePath(QStringLiteral(".ssh/config"));
        QVERIFY(TestFiles::write(path, config));
        QCOMPARE(SSHConfigHosts::load(path), expected);
    }

    // Judged by ssh -G: every listed alias resolves to the HostName its own file gives it, and
    // an alias under a Host that applies to one host only is not listed (ssh ignores it).
    void includedHosts_data() {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QStringList>("expected"); // alias, file in ~/.ssh, ...

        QTest::addRow("glob relative to ~/.ssh, sorted, marked with their file")
            << QByteArray("Include config.d/*\nHost own\n  HostName o\n")
            << QStringList{"db", "config.d/work", "pi", "config.d/home", "web2", "config.d/work"};
        // An alias is marked with the file that names it: deep is reached through tools but
        // belongs to nested/deep.
        QTest::addRow("~, Include=, nested")
            << QByteArray("Include=~/.ssh/tools\n") << QStringList{"deep", "nested/deep", "tool", "tools"};
        // Include tools sits under Host one, so neither tool nor the nested deep is expected.
        QTest::addRow("under Host * and Match all, not under one host")
            << QByteArray("Host *\n  Include config.d/home\nHost one\n  Include tools\nMatch all\n"
                          "  Include config.d/work\n")
            << QStringList{"db", "config.d/work", "pi", "config.d/home", "web2", "config.d/work"};
        // The included file names db too, but only web2 is left in the included list.
        QTest::addRow("an alias of the config itself stays its own")
            << QByteArray("Include config.d/work\nHost db\n  HostName mine\n")
            << QStringList{"web2", "config.d/work"};
        QTest::addRow("nothing matches") << QByteArray("Include none-such/*\n") << QStringList{};
    }

    void includedHosts() {
        QFETCH(QByteArray, config);
        QFETCH(QStringList, expected);
        const QString ssh = QDir::homePath() + QStringLiteral("/.ssh/");
        // Written anew for every row, since the end of the test removes the folder.
        QVERIFY(TestFiles::write(ssh + "config.d/work", "Host web2 db *.work\n  HostName work-host\n"));
        QVERIFY(TestFiles::write(ssh + "config.d/home", "Host pi\n  HostName home-host\n"));
        QVERIFY(TestFiles::write(ssh + "tools", "Include nested/*\nHost tool\n  HostName tools-host\n"));
        QVERIFY(TestFiles::write(ssh + "nested/deep", "Host deep\n  HostName deep-host\n"));
        QVERIFY(TestFiles::write(ssh + "config", config));

        QList<SSHConfigHosts::IncludedHost> hosts;
        // Expected values come in pairs: "pi", "config.d/home" becomes alias pi with the full path
        // of that file.
        for (qsizetype i = 0; i + 1 < expected.size(); i += 2)
            hosts.append({expected.at(i), ssh + expected.at(i + 1)});
        const QList<SSHConfigHosts::IncludedHost> listed = SSHConfigHosts::list(ssh + "config").included;
        QCOMPARE(listed, hosts);
        const QHash<QString, QString> hostNames{{"config.d/work", "work-host"},
                                                {"config.d/home", "home-host"},
                                                {"tools", "tools-host"},
                                                {"nested/deep", "deep-host"}};
        for (const SSHConfigHosts::IncludedHost& host : listed) {
            const OpenSshOracle::Resolution resolved = OpenSshOracle::resolve(ssh + "config", host.alias);
            QVERIFY(resolved.accepted);
            // Cutting the folder prefix off the path leaves the key, so ~/.ssh/config.d/work gives
            // config.d/work and then work-host.
            QCOMPARE(OpenSshOracle::option(resolved, "hostname"), hostNames.value(host.file.mid(ssh.size())));
        }
        // With no HostName applied, ssh reports the alias itself, which shows that leaving tool
        // out agrees with ssh.
        const OpenSshOracle::Resolution one = OpenSshOracle::resolve(ssh + "config", "tool");
        if (!listed.contains(SSHConfigHosts::IncludedHost{"tool", ssh + "tools"}))
            QCOMPARE(OpenSshOracle::option(one, "hostname"), QStringLiteral("tool"));
        QDir(ssh).removeRecursively();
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
        // Removed so that no later test finds a config in HOME.
        QVERIFY(QFile::remove(path));
    }
};

int runSSHConfigHostsTest(int argc, char** argv) {
    SSHConfigHostsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "SSHConfigHostsTest.moc"
