#include "SSHConfigEditor.h"
#include "SSHConfigFile.h"
#include "SSHConfigHosts.h"
#include "TestFiles.h"

#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using Outcome = SSHConfigEditor::SaveOutcome;

namespace {

const QString none = QStringLiteral("<none>");

std::optional<QString> optionalHost(const QString& text) {
    return text == none ? std::nullopt : std::optional(text);
}

mode_t modeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

} // namespace

class SSHConfigEditorTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir* m_dir = nullptr;
    QString m_path;

    SSHConfigEditor editor() const { return SSHConfigEditor(m_path); }

private slots:
    void init() {
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
        m_path = m_dir->filePath(QStringLiteral(".ssh/config"));
    }

    void cleanup() {
        delete m_dir;
        m_dir = nullptr;
    }

    void sanitizeAlias_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::addRow("spaces and brackets") << "my host (prod)"
                                             << "my-host--prod";
        QTest::addRow("trimmed first") << "  web \n"
                                       << "web";
        QTest::addRow("dashes and dots off the ends") << ".-a.b_c-."
                                                      << "a.b_c";
        QTest::addRow("letters of any script") << "café-東京-١٢"
                                               << "café-東京-١٢";
        QTest::addRow("one dash per perceived character") << "a👍🏽b"
                                                          << "a-b";
        QTest::addRow("slash and shell characters") << "a/b;$(c)"
                                                    << "a-b---c";
        QTest::addRow("nothing left") << "(!)"
                                      << "";
    }

    void sanitizeAlias() {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QCOMPARE(SSHConfigEditor::sanitizeAlias(typed), expected);
    }

    void isPortNumber_data() {
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("accepted");
        QTest::addRow("plain") << "22" << true;
        QTest::addRow("plus sign") << "+22" << true;
        QTest::addRow("minus sign") << "-1" << true;
        QTest::addRow("64-bit maximum") << "9223372036854775807" << true;
        QTest::addRow("past 64 bits") << "9223372036854775808" << false;
        QTest::addRow("letter") << "22a" << false;
        QTest::addRow("sign alone") << "+" << false;
        QTest::addRow("inner space") << "2 2" << false;
        QTest::addRow("non-ASCII digits") << "٢٢" << false;
    }

    void isPortNumber() {
        QFETCH(QString, port);
        QFETCH(bool, accepted);
        QCOMPARE(SSHConfigEditor::isPortNumber(port), accepted);
    }

    void hostBlock_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("alias");
        QTest::addColumn<qsizetype>("start");
        QTest::addColumn<qsizetype>("end");
        const QStringList sample{"Host a", "  HostName x", "", "Host b a", "Host\tc", "Match all", "Host C"};
        QTest::addRow("ends at the next Host line") << sample << "a" << qsizetype(0) << qsizetype(3);
        QTest::addRow("tab after the keyword counts") << sample << "c" << qsizetype(4) << qsizetype(5);
        QTest::addRow("ends at a Match line") << QStringList{"Host a", "  User u", "match host z", "  User r"}
                                              << "a" << qsizetype(0) << qsizetype(2);
        QTest::addRow("runs to the end") << sample << "C" << qsizetype(6) << qsizetype(7);
        QTest::addRow("case-sensitive, absent") << sample << "A" << qsizetype(-1) << qsizetype(-1);
        QTest::addRow("HostName is not a host line") << sample << "x" << qsizetype(-1) << qsizetype(-1);
    }

    void hostBlock() {
        QFETCH(QStringList, lines);
        QFETCH(QString, alias);
        QFETCH(qsizetype, start);
        QFETCH(qsizetype, end);
        const std::optional<SSHHostBlock> block = SSHConfigEditor::hostBlock(alias, lines);
        QCOMPARE(block.has_value(), start >= 0);
        if (block)
            QCOMPARE(*block, (SSHHostBlock{start, end, lines.mid(start, end - start)}));
    }

    void connectionDetails_data() {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QStringList>("expected"); // hostName, user, port

        const QByteArray config("Host other\n  HostName o\n"
                                "Host web extra\n  hostname 10.0.0.8\n  User deploy\n  Port 22\n  Port 2222\n"
                                "  ProxyJump a b\n  User\nHost eq\n  HostName=x\n  User = me\n");
        QTest::addRow("values, later line wins")
            << config << " web " << QStringList{"10.0.0.8", "deploy", "2222"};
        QTest::addRow("second alias of a line")
            << config << "extra" << QStringList{"10.0.0.8", "deploy", "2222"};
        QTest::addRow("equals forms") << config << "eq" << QStringList{"", "= me", ""};
        QTest::addRow("unknown alias") << config << "nope" << QStringList{"", "", ""};
        QTest::addRow("not UTF-8") << QByteArray("Host web\n  HostName caf\xe9\n") << "web"
                                   << QStringList{"", "", ""};
    }

    void connectionDetails() {
        QFETCH(QByteArray, config);
        QFETCH(QString, alias);
        QFETCH(QStringList, expected);
        QVERIFY(TestFiles::write(m_path, config));
        const SSHConnectionDetails expectedDetails{
            alias.trimmed(), expected[0], expected[1], expected[2], {}};
        QCOMPARE(editor().connectionDetails(alias), expectedDetails);
        QCOMPARE(TestFiles::read(m_path), config);
    }

    void save_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("originalHost");
        QTest::addColumn<QStringList>("typed"); // alias, host name, user, port
        QTest::addColumn<QStringList>("knownHosts");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("after");

        const QByteArray work("Host web\n"
                              "    HostName old\n"
                              "    User root\n"
                              "\tIdentityFile ~/.ssh/id_work\n"
                              "    # the work key\n"
                              "\n"
                              "    Port 22\n"
                              "    Port 2200\n"
                              "Host next\n"
                              "    HostName n\n");
        const QStringList known{"web", "web2", "next"};

        QTest::addRow("add after a final line break")
            << QByteArray("Host a\n    HostName x\n") << none << QStringList{"web", "10.0.0.8", "deploy", ""}
            << QStringList{"a"} << "Added web."
            << QByteArray("Host a\n    HostName x\n\nHost web\n    HostName 10.0.0.8\n    User deploy\n");
        QTest::addRow("add without a final line break")
            << QByteArray("Host a") << none << QStringList{"b", "h", "", "+22"} << QStringList{"a"}
            << "Added b." << QByteArray("Host a\nHost b\n    HostName h\n    Port +22\n");
        QTest::addRow("add cleans the alias and trims values")
            << QByteArray() << none << QStringList{"my host (prod)", " h \n", "\tme ", " 22 "}
            << QStringList{} << "Added my-host--prod."
            << QByteArray("\nHost my-host--prod\n    HostName h\n    User me\n    Port 22\n");
        QTest::addRow("add of a listed alias") << work << none << QStringList{"next", "h", "", ""} << known
                                               << "A Host named next already exists." << work;
        QTest::addRow("edit keeps other lines in order")
            << work << "web" << QStringList{"web", "new", "", ""} << known << "Saved web."
            << QByteArray("Host web\n    HostName new\n\tIdentityFile ~/.ssh/id_work\n    # the work key\n"
                          "Host next\n    HostName n\n");
        QTest::addRow("two Port lines become one")
            << work << "web" << QStringList{"web", "new", "deploy", "2222"} << known << "Saved web."
            << QByteArray("Host web\n    HostName new\n    User deploy\n    Port 2222\n"
                          "\tIdentityFile ~/.ssh/id_work\n    # the work key\nHost next\n    HostName n\n");
        QTest::addRow("rename") << work << "web" << QStringList{"web 3", "new", "", ""} << known
                                << "Saved web-3."
                                << QByteArray("Host web-3\n    HostName new\n\tIdentityFile ~/.ssh/id_work\n"
                                              "    # the work key\nHost next\n    HostName n\n");
        QTest::addRow("rename onto a listed alias") << work << "web" << QStringList{"web2", "new", "", ""}
                                                    << known << "A Host named web2 already exists." << work;
        QTest::addRow("edit changes only the first block")
            << QByteArray("Host a\n  HostName 1\nHost a\n  HostName 2\n") << "a"
            << QStringList{"a", "3", "", ""} << QStringList{"a"} << "Saved a."
            << QByteArray("Host a\n    HostName 3\nHost a\n  HostName 2\n");
        QTest::addRow("edit of a missing entry")
            << work << "gone" << QStringList{"gone", "h", "", ""} << known
            << "Could not find Host gone in ~/.ssh/config." << work;
        QTest::addRow("port 22a") << work << "web" << QStringList{"web", "h", "", "22a"} << known
                                  << "Port must be a number." << work;
        QTest::addRow("no name after cleaning") << work << none << QStringList{"()", "h", "", ""} << known
                                                << "Name and server are required." << work;
        QTest::addRow("no server") << work << "web" << QStringList{"web", "  ", "", ""} << known
                                   << "Name and server are required." << work;
        QTest::addRow("line break inside the server")
            << work << "web" << QStringList{"web", "h\nProxyCommand evil", "", ""} << known
            << "Server and user must each be a single line." << work;
        QTest::addRow("several aliases: the others keep the entry")
            << QByteArray("Host a  b # shared\n    HostName old\n    IdentityFile k\n") << "a"
            << QStringList{"a", "new", "", ""} << QStringList{"a", "b"} << "Saved a."
            << QByteArray("Host a\n    HostName new\n    IdentityFile k\nHost  b # shared\n    HostName old\n"
                          "    IdentityFile k\n");
        QTest::addRow("a Match section is not part of the entry")
            << QByteArray("Host a\n    HostName old\nMatch user root\n    User admin\n    Port 1\n") << "a"
            << QStringList{"a", "new", "", ""} << QStringList{"a"} << "Saved a."
            << QByteArray("Host a\n    HostName new\nMatch user root\n    User admin\n    Port 1\n");
        QTest::addRow("CR LF kept, no blank lines added")
            << QByteArray("Host a\r\n    HostName old\r\n    IdentityFile k\r\nHost b\r\n    HostName y\r\n")
            << "a" << QStringList{"a", "new", "u", ""} << QStringList{"a", "b"} << "Saved a."
            << QByteArray("Host a\r\n    HostName new\r\n    User u\r\n    IdentityFile k\r\nHost b\r\n"
                          "    HostName y\r\n");
        QTest::addRow("add to a CR LF file")
            << QByteArray("Host a\r\n") << none << QStringList{"b", "h", "", ""} << QStringList{"a"}
            << "Added b." << QByteArray("Host a\r\n\r\nHost b\r\n    HostName h\r\n");
        QTest::addRow("no final line break stays so")
            << QByteArray("Host b\n  HostName y\nHost a\n  HostName old") << "a"
            << QStringList{"a", "new", "", ""} << QStringList{"a", "b"} << "Saved a."
            << QByteArray("Host b\n  HostName y\nHost a\n    HostName new");
        QTest::addRow("byte order mark kept")
            << QByteArray("\xef\xbb\xbfHost a\n  HostName old\n") << "a" << QStringList{"a", "new", "", ""}
            << QStringList{"a"} << "Saved a." << QByteArray("\xef\xbb\xbfHost a\n    HostName new\n");
    }

    void save() {
        QFETCH(QByteArray, before);
        QFETCH(QString, originalHost);
        QFETCH(QStringList, typed);
        QFETCH(QStringList, knownHosts);
        QFETCH(QString, message);
        QFETCH(QByteArray, after);
        QVERIFY(TestFiles::write(m_path, before));

        const Outcome outcome = editor().saveSSHConnection(optionalHost(originalHost), typed[0], typed[1],
                                                           typed[2], typed[3], knownHosts);

        QCOMPARE(outcome.message, message);
        QCOMPARE(outcome.saved, message.startsWith(u"Added ") || message.startsWith(u"Saved "));
        QCOMPARE(outcome.alias, SSHConfigEditor::sanitizeAlias(typed[0]));
        QCOMPARE(TestFiles::read(m_path), after);
        if (outcome.saved)
            QCOMPARE(editor().connectionDetails(outcome.alias).hostName, typed[1].trimmed());
    }

    void remove_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("after");

        QTest::addRow("every block of the alias")
            << QByteArray("Host a\n  HostName 1\n\n# about b\nHost b\n  HostName 2\nHost a\n  HostName 3\n")
            << " a "
            << "Deleted a." << QByteArray("Host b\n  HostName 2\n");
        QTest::addRow("other aliases of the line stay")
            << QByteArray("Host a\tb a\n  HostName 1\nHost c\n") << "a"
            << "Deleted a." << QByteArray("Host\tb\n  HostName 1\nHost c\n");
        QTest::addRow("Match section kept")
            << QByteArray("Host a\n  HostName 1\nMatch user root\n  User admin\n") << "a"
            << "Deleted a." << QByteArray("Match user root\n  User admin\n");
        QTest::addRow("CR LF kept") << QByteArray("Host a\r\n  X 1\r\n\r\nHost b\r\n  Y 2\r\n") << "a"
                                    << "Deleted a." << QByteArray("Host b\r\n  Y 2\r\n");
        QTest::addRow("no final line break stays so") << QByteArray("Host b\n  Y 2\nHost a\n  X 1") << "a"
                                                      << "Deleted a." << QByteArray("Host b\n  Y 2");
        QTest::addRow("only entry") << QByteArray("Host a\n  X 1\n") << "a"
                                    << "Deleted a." << QByteArray();
        QTest::addRow("absent") << QByteArray("Host a\n") << "z"
                                << "Could not find Host z in ~/.ssh/config." << QByteArray("Host a\n");
        QTest::addRow("wildcard is not an alias")
            << QByteArray("Host *\n") << "*.x"
            << "Could not find Host *.x in ~/.ssh/config." << QByteArray("Host *\n");
        QTest::addRow("nothing selected") << QByteArray("Host a\n") << " \n"
                                          << "No host selected." << QByteArray("Host a\n");
    }

    void remove() {
        QFETCH(QByteArray, before);
        QFETCH(QString, host);
        QFETCH(QString, message);
        QFETCH(QByteArray, after);
        QVERIFY(TestFiles::write(m_path, before));
        const SSHConfigEditor::DeleteOutcome outcome = editor().deleteSSHConnection(host);
        QCOMPARE(outcome.message, message);
        QCOMPARE(outcome.deleted, message.startsWith(u"Deleted "));
        QCOMPARE(TestFiles::read(m_path), after);
        QVERIFY(!SSHConfigHosts::load(m_path).contains(host.trimmed()));
    }

    void nonUtf8FileIsNeverRewritten() {
        const QByteArray latin1("Host caf\xe9\n    HostName old\nHost b\n");
        QVERIFY(TestFiles::write(m_path, latin1));
        const QString refusal = SSHConfigEditor::notTextMessage();

        QCOMPARE(editor().saveSSHConnection(QStringLiteral("b"), "b", "new", "", "", {}).message, refusal);
        QCOMPARE(editor().saveSSHConnection(std::nullopt, "c", "h", "", "", {}).message, refusal);
        QCOMPARE(editor().deleteSSHConnection(QStringLiteral("b")).message, refusal);
        QCOMPARE(TestFiles::read(m_path), latin1);
    }

    void rewriteKeepsModeAndSymlink() {
        const QString target = m_dir->filePath(QStringLiteral("dotfiles/ssh_config"));
        QVERIFY(TestFiles::write(target, "Host a\n    HostName old\n"));
        QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        QVERIFY(QFile::link(QStringLiteral("../dotfiles/ssh_config"), m_path));

        QCOMPARE(editor().saveSSHConnection(QStringLiteral("a"), "a", "new", "", "", {}).message,
                 QStringLiteral("Saved a."));
        QCOMPARE(editor().saveSSHConnection(std::nullopt, "b", "h", "", "", {"a"}).message,
                 QStringLiteral("Added b."));
        QCOMPARE(editor().deleteSSHConnection(QStringLiteral("a")).message, QStringLiteral("Deleted a."));

        QVERIFY(QFileInfo(m_path).isSymLink());
        // The blank line before b belonged to a's entry.
        QCOMPARE(TestFiles::read(target), QByteArray("Host b\n    HostName h\n"));
        QCOMPARE(modeOf(target), mode_t(0600));
        QCOMPARE(QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"ssh_config"});
    }

    void ensureCreatesPrivateFolderAndFile() {
        const mode_t oldMask = ::umask(022);
        const QString path = editor().ensureSSHConfig();
        ::umask(oldMask);
        QCOMPARE(path, m_path);
        QCOMPARE(modeOf(QFileInfo(m_path).absolutePath()), mode_t(0700));
        QCOMPARE(modeOf(m_path), mode_t(0600));
        QCOMPARE(TestFiles::read(m_path), QByteArray());

        // An existing file is left as it is.
        QVERIFY(TestFiles::write(m_path, "Host a\n"));
        editor().ensureSSHConfig();
        QCOMPARE(TestFiles::read(m_path), QByteArray("Host a\n"));
    }

    void detailsOfUnknownHostCreateTheFileInHome() {
        const QString path = SSHConfigHosts::defaultConfigPath();
        QVERIFY(!QFile::exists(path));
        QCOMPARE(SSHConfigEditor().connectionDetails(QStringLiteral("x")),
                 (SSHConnectionDetails{"x", {}, {}, {}, {}}));
        QVERIFY(QFile::exists(path));
        QVERIFY(QFile::remove(path));
    }

    void changeByAnotherProgramIsNotOverwritten() {
        QVERIFY(TestFiles::write(m_path, "Host a\n"));
        SSHConfigFile file(m_path);
        QVERIFY(file.read());
        QVERIFY(TestFiles::write(m_path, "Host a\nHost theirs\n"));

        QCOMPARE(file.write(QStringLiteral("Host mine\n")),
                 std::optional(SSHConfigFile::changedOnDiskMessage()));
        QCOMPARE(TestFiles::read(m_path), QByteArray("Host a\nHost theirs\n"));
        QCOMPARE(QDir(QFileInfo(m_path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"config"});

        QVERIFY(file.read());
        QCOMPARE(file.write(QStringLiteral("Host mine\n")), std::nullopt);
        QCOMPARE(TestFiles::read(m_path), QByteArray("Host mine\n"));
    }

    void writeFailureIsReportedAsFailure() {
        // A regular file where the .ssh folder should be stops every write, also for root.
        QVERIFY(TestFiles::write(m_dir->filePath(QStringLiteral(".ssh")), "not a folder"));
        const Outcome added = editor().saveSSHConnection(std::nullopt, "a", "h", "", "", {});
        QVERIFY(!added.saved);
        QVERIFY(!added.message.isEmpty());
        for (const char* prefix : {"Added ", "Saved ", "Deleted "})
            QVERIFY2(!added.message.startsWith(QLatin1String(prefix)), qPrintable(added.message));
        QCOMPARE(editor().deleteSSHConnection(QStringLiteral("a")).message,
                 QStringLiteral("Could not read ~/.ssh/config."));
    }
};

int runSSHConfigEditorTest(int argc, char** argv) {
    SSHConfigEditorTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "SSHConfigEditorTest.moc"
