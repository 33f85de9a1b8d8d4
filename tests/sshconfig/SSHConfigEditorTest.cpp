#include "SSHConfigEditor.h"
#include "OpenSshOracle.h"
#include "SSHConfigFile.h"
#include "SSHConfigHosts.h"
#include "TestFiles.h"

#include <QCoroTask>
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
        QTest::addRow("lowest") << "1" << true;
        QTest::addRow("highest") << "65535" << true;
        QTest::addRow("leading zeros") << "0022" << true;
        QTest::addRow("zero") << "0" << false;
        QTest::addRow("past the highest") << "65536" << false;
        QTest::addRow("plus sign") << "+22" << false;
        QTest::addRow("minus sign") << "-1" << false;
        QTest::addRow("far past 16 bits") << "9223372036854775808" << false;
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
        QTest::addRow("ends at its last setting") << sample << "a" << qsizetype(0) << qsizetype(2);
        QTest::addRow("tab after the keyword counts") << sample << "c" << qsizetype(4) << qsizetype(5);
        QTest::addRow("ends at a Match line") << QStringList{"Host a", "  User u", "match host z", "  User r"}
                                              << "a" << qsizetype(0) << qsizetype(2);
        QTest::addRow("runs to the end") << sample << "C" << qsizetype(6) << qsizetype(7);
        const QStringList forms{"Host=d", "  User x", "HOST = e", "# about f", "host\t f  # g", "Match=all"};
        QTest::addRow("equals sign") << forms << "d" << qsizetype(0) << qsizetype(2);
        QTest::addRow("spaced equals sign, any case") << forms << "e" << qsizetype(2) << qsizetype(3);
        QTest::addRow("tab, trailing comment") << forms << "f" << qsizetype(4) << qsizetype(5);
        QTest::addRow("a comment word is no alias") << forms << "g" << qsizetype(-1) << qsizetype(-1);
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
        QTest::addRow("equals forms") << config << "eq" << QStringList{"x", "me", ""};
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
            << QByteArray("Host a") << none << QStringList{"b", "h", "", "22"} << QStringList{"a"}
            << "Added b." << QByteArray("Host a\nHost b\n    HostName h\n    Port 22\n");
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
            << QByteArray("Host a\n  HostName h1\nHost a\n  HostName h2\n") << "a"
            << QStringList{"a", "h3", "", ""} << QStringList{"a"} << "Saved a."
            << QByteArray("Host a\n    HostName h3\nHost a\n  HostName h2\n");
        QTest::addRow("edit of a missing entry")
            << work << "gone" << QStringList{"gone", "h", "", ""} << known
            << "Could not find Host gone in ~/.ssh/config." << work;
        const QString badPort = QStringLiteral("Port must be a whole number from 1 to 65535.");
        const QString badServer =
            QStringLiteral("Server must be one word, without spaces or quote characters.");
        const QString badUser = QStringLiteral("User must be one word, without spaces or quote characters.");
        for (const char* port : {"22a", "0", "-1", "65536", "+22"})
            QTest::addRow("port %s", port)
                << work << "web" << QStringList{"web", "h", "", port} << known << badPort << work;
        QTest::addRow("server of two words")
            << work << "web" << QStringList{"web", "my server", "", ""} << known << badServer << work;
        QTest::addRow("server with a quote")
            << work << none << QStringList{"new", "h\"", "", ""} << known << badServer << work;
        QTest::addRow("user of two words")
            << work << "web" << QStringList{"web", "h", "a b", ""} << known << badUser << work;
        QTest::addRow("user with a quote")
            << work << "web" << QStringList{"web", "h", "o'neil", ""} << known << badUser << work;
        QTest::addRow("no name after cleaning") << work << none << QStringList{"()", "h", "", ""} << known
                                                << "Name and server are required." << work;
        QTest::addRow("no server") << work << "web" << QStringList{"web", "  ", "", ""} << known
                                   << "Name and server are required." << work;
        QTest::addRow("line break inside the server")
            << work << "web" << QStringList{"web", "h\nProxyCommand evil", "", ""} << known << badServer
            << work;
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
        QTest::addRow("Host= entry below is not carried along")
            << QByteArray("Host web\n  HostName old\nHost=db\n  HostName d\nHost\tpi\n  HostName p\n")
            << "web" << QStringList{"web", "new", "", ""} << QStringList{"web", "db", "pi"} << "Saved web."
            << QByteArray("Host web\n    HostName new\nHost=db\n  HostName d\nHost\tpi\n  HostName p\n");
        QTest::addRow("add of an alias written Host=name")
            << QByteArray("Host=db\n  HostName d\n") << none << QStringList{"db", "h", "", ""}
            << SSHConfigHosts::aliases("Host=db\n") << "A Host named db already exists."
            << QByteArray("Host=db\n  HostName d\n");
        QTest::addRow("trailing comment: no dead copy")
            << QByteArray("Host prod # main one\n  HostName old\n") << "prod"
            << QStringList{"prod", "new", "", ""} << QStringList{"prod"} << "Saved prod."
            << QByteArray("Host prod\n    HostName new\n");
        QTest::addRow("a word of a trailing comment is no alias")
            << QByteArray("Host pi # see backup\n  HostName p\n") << "backup"
            << QStringList{"backup", "new", "", ""} << QStringList{"pi"}
            << "Could not find Host backup in ~/.ssh/config."
            << QByteArray("Host pi # see backup\n  HostName p\n");
        QTest::addRow("unchanged name kept as written")
            << QByteArray("Host web+prod\n  HostName old\n") << "web+prod"
            << QStringList{" web+prod ", "new", "", ""} << QStringList{"web+prod"} << "Saved web+prod."
            << QByteArray("Host web+prod\n    HostName new\n");
        QTest::addRow("new name cleaned")
            << QByteArray("Host web+prod\n  HostName old\n") << "web+prod"
            << QStringList{"web+live", "new", "", ""} << QStringList{"web+prod"} << "Saved web-live."
            << QByteArray("Host web-live\n    HostName new\n");
        QTest::addRow("comment heading of the next entry stays")
            << QByteArray("Host a\n  HostName old\n\n# b is the backup box\nHost b\n  HostName y\n") << "a"
            << QStringList{"a", "new", "", ""} << QStringList{"a", "b"} << "Saved a."
            << QByteArray("Host a\n    HostName new\n\n# b is the backup box\nHost b\n  HostName y\n");
        QTest::addRow("add before a trailing Host *")
            << QByteArray("Host a\n  HostName x\n\n# defaults\nHost *\n  User shared\n  Port 2222\n") << none
            << QStringList{"web", "h", "me", "22"} << QStringList{"a"} << "Added web."
            << QByteArray("Host a\n  HostName x\n\nHost web\n    HostName h\n    User me\n    Port 22\n\n"
                          "# defaults\nHost *\n  User shared\n  Port 2222\n");
        QTest::addRow("add before Match all, after a pattern it misses")
            << QByteArray("Host *.lan !web\n  User lan\nMatch host db,web\n  User m\nMatch all\n  User all\n")
            << none << QStringList{"web", "h", "me", ""} << QStringList{} << "Added web."
            << QByteArray("Host *.lan !web\n  User lan\n\nHost web\n    HostName h\n    User me\n\n"
                          "Match host db,web\n  User m\nMatch all\n  User all\n");
        QTest::addRow("add after sections that cannot apply")
            << QByteArray("Host *.lan\n  User lan\nMatch host db\n  User m\n") << none
            << QStringList{"web", "h", "", ""} << QStringList{} << "Added web."
            << QByteArray("Host *.lan\n  User lan\nMatch host db\n  User m\n\nHost web\n    HostName h\n");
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
        const QStringList probes =
            OpenSshOracle::candidateNames(QString::fromUtf8(before) + u' ' + typed[0]) +
            QStringList{"zz-unlisted.lan"};
        const bool acceptedBefore =
            OpenSshOracle::resolve(m_path, QStringLiteral("zz-unlisted.lan")).accepted;
        const auto resolvedBefore = OpenSshOracle::resolveAll(m_path, probes);

        const Outcome outcome = QCoro::waitFor(editor().saveSSHConnection(
            optionalHost(originalHost), typed[0], typed[1], typed[2], typed[3], knownHosts));

        QCOMPARE(outcome.message, message);
        QCOMPARE(outcome.saved, message.startsWith(u"Added ") || message.startsWith(u"Saved "));
        const bool nameKept = originalHost != none && typed[0].trimmed() == originalHost;
        QCOMPARE(outcome.alias, nameKept ? originalHost : SSHConfigEditor::sanitizeAlias(typed[0]));
        QCOMPARE(TestFiles::read(m_path), after);
        if (!outcome.saved || !acceptedBefore)
            return;
        QCOMPARE(editor().connectionDetails(outcome.alias).hostName, typed[1].trimmed());

        // What ssh itself now does: the entry's new values win, every other name is as before.
        const OpenSshOracle::Resolution edited = OpenSshOracle::resolve(m_path, outcome.alias);
        QVERIFY(edited.accepted);
        QCOMPARE(OpenSshOracle::option(edited, "hostname"), typed[1].trimmed());
        if (!typed[2].trimmed().isEmpty())
            QCOMPARE(OpenSshOracle::option(edited, "user"), typed[2].trimmed());
        if (!typed[3].trimmed().isEmpty())
            QCOMPARE(OpenSshOracle::option(edited, "port"), QString::number(typed[3].toInt()));
        for (const QString& name : probes) {
            if (name != outcome.alias && name != originalHost)
                QVERIFY2(OpenSshOracle::resolve(m_path, name) == resolvedBefore.value(name),
                         qPrintable(name));
        }
    }

    void remove_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("after");

        QTest::addRow("every block of the alias")
            << QByteArray("Host a\n  HostName 1\n\n# about b\nHost b\n  HostName 2\nHost a\n  HostName 3\n")
            << " a "
            << "Deleted a." << QByteArray("\n# about b\nHost b\n  HostName 2\n");
        QTest::addRow("other aliases of the line stay")
            << QByteArray("Host a\tb a\n  HostName 1\nHost c\n") << "a"
            << "Deleted a." << QByteArray("Host\tb\n  HostName 1\nHost c\n");
        QTest::addRow("Match section kept")
            << QByteArray("Host a\n  HostName 1\nMatch user root\n  User admin\n") << "a"
            << "Deleted a." << QByteArray("Match user root\n  User admin\n");
        QTest::addRow("CR LF kept") << QByteArray("Host a\r\n  Port 1\r\n\r\nHost b\r\n  Port 2\r\n") << "a"
                                    << "Deleted a." << QByteArray("\r\nHost b\r\n  Port 2\r\n");
        QTest::addRow("no final line break stays so")
            << QByteArray("Host b\n  Port 2\nHost a\n  Port 1") << "a"
            << "Deleted a." << QByteArray("Host b\n  Port 2");
        QTest::addRow("only entry") << QByteArray("Host a\n  Port 1\n") << "a"
                                    << "Deleted a." << QByteArray();
        QTest::addRow("Host= entry below stays")
            << QByteArray("Host a\n  HostName 1\nHost=db\n  HostName d\n") << "a"
            << "Deleted a." << QByteArray("Host=db\n  HostName d\n");
        QTest::addRow("spaced equals sign goes whole")
            << QByteArray("Host b\n  HostName 2\nHost = zeta\n  HostName z\n") << "zeta"
            << "Deleted zeta." << QByteArray("Host b\n  HostName 2\n");
        QTest::addRow("trailing comment goes with the entry")
            << QByteArray("Host b\n  HostName 2\nHost pi # see backup\n  HostName p\n") << "pi"
            << "Deleted pi." << QByteArray("Host b\n  HostName 2\n");
        QTest::addRow("its Include lines go with it")
            << QByteArray("Host a\n  HostName 1\n  Include ~/.ssh/none-such-*\n\nHost b\n  Port 2\n") << "a"
            << "Deleted a." << QByteArray("\nHost b\n  Port 2\n");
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
        const QStringList probes =
            OpenSshOracle::candidateNames(QString::fromUtf8(before)) + QStringList{"zz-unlisted.lan"};
        const auto resolvedBefore = OpenSshOracle::resolveAll(m_path, probes);

        const SSHConfigEditor::DeleteOutcome outcome = QCoro::waitFor(editor().deleteSSHConnection(host));
        QCOMPARE(outcome.message, message);
        QCOMPARE(outcome.deleted, message.startsWith(u"Deleted "));
        QCOMPARE(TestFiles::read(m_path), after);
        QVERIFY(!SSHConfigHosts::load(m_path).contains(host.trimmed()));

        // ssh now treats the deleted name like any name the file does not list.
        const QString alias = host.trimmed();
        const auto unlisted = [this](const QString& name) {
            QString options = OpenSshOracle::resolve(m_path, name).options;
            options.replace(QRegularExpression(QStringLiteral("^(host|hostname) ") +
                                                   QRegularExpression::escape(name) + QStringLiteral("$"),
                                               QRegularExpression::MultilineOption),
                            QStringLiteral("\\1 NAME"));
            return options;
        };
        if (outcome.deleted)
            QCOMPARE(unlisted(alias), unlisted(QStringLiteral("zz-unlisted")));
        for (const QString& name : probes) {
            if (name != alias)
                QVERIFY2(OpenSshOracle::resolve(m_path, name) == resolvedBefore.value(name),
                         qPrintable(name));
        }
    }

    // Files in the test HOME's ~/.ssh, where ssh looks for relative and "~" Include paths.
    static QString homeSsh(const QString& name) { return QDir::homePath() + QStringLiteral("/.ssh/") + name; }

    static void writeIncluded(const QStringList& pathsAndTexts) {
        for (qsizetype i = 0; i + 1 < pathsAndTexts.size(); i += 2)
            QVERIFY(TestFiles::write(homeSsh(pathsAndTexts.at(i)), pathsAndTexts.at(i + 1).toUtf8()));
    }

    void cleanupTestCase() { QDir(QDir::homePath() + QStringLiteral("/.ssh")).removeRecursively(); }

    void refusal_data() {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QStringList>("included"); // path in ~/.ssh, text, ...
        QTest::addColumn<QString>("operation");    // add, edit or delete, of "a" (add: of "b")
        QTest::addColumn<QString>("hostName");
        QTest::addColumn<QString>("message");

        const QString keychain = QStringLiteral(
            "OpenSSH already refuses your SSH config as it is (~/.ssh/config: line 4: Bad configuration "
            "option: usekeychain), so Ferrywick changed nothing. Add the line \"IgnoreUnknown UseKeychain\" "
            "above that line, then try again.");
        const QByteArray mac("Host a\n  HostName x\nHost c\n  UseKeychain yes\n");
        for (const char* operation : {"add", "edit", "delete"})
            QTest::addRow("macOS option, %s", operation)
                << mac << QStringList() << operation << "h" << keychain;
        QTest::addRow("typo made by hand")
            << QByteArray("Host a\n  HostName x\nHost c\n  HostNmae y\n") << QStringList() << "edit"
            << "h"
            << "OpenSSH already refuses your SSH config as it is (~/.ssh/config: line 4: Bad configuration "
               "option: hostnmae), so Ferrywick changed nothing. Correct or remove that line, then try "
               "again.";
        QTest::addRow("macOS option in an included file")
            << QByteArray("Include mac.d/*\nHost a\n  HostName x\n")
            << QStringList{"mac.d/keys", "AddKeysToAgent yes\nUseKeychain yes\n"} << "add"
            << "h"
            << "OpenSSH already refuses your SSH config as it is (~/.ssh/mac.d/keys: line 2: Bad "
               "configuration option: usekeychain), so Ferrywick changed nothing. Add the line "
               "\"IgnoreUnknown UseKeychain\" above that line, then try again.";
        QTest::addRow("skipped by IgnoreUnknown: no refusal")
            << QByteArray("IgnoreUnknown UseKeychain\nHost a\n  HostName x\n  UseKeychain yes\n")
            << QStringList() << "edit"
            << "h"
            << "Saved a.";
        QTest::addRow("the change itself")
            << QByteArray("Host a\n  HostName x\n") << QStringList() << "edit"
            << "bad%z"
            << "OpenSSH would refuse ~/.ssh/config with this change (vdollar_percent_expand: unknown key "
               "%z), so it was left unchanged.";
    }

    void refusal() {
        QFETCH(QByteArray, config);
        QFETCH(QStringList, included);
        QFETCH(QString, operation);
        QFETCH(QString, hostName);
        QFETCH(QString, message);
        QVERIFY(TestFiles::write(m_path, config));
        writeIncluded(included);

        QString got;
        if (operation == u"add")
            got = QCoro::waitFor(editor().saveSSHConnection(std::nullopt, "b", hostName, "", "", {"a"}))
                      .message;
        else if (operation == u"edit")
            got =
                QCoro::waitFor(editor().saveSSHConnection(QStringLiteral("a"), "a", hostName, "", "", {"a"}))
                    .message;
        else
            got = QCoro::waitFor(editor().deleteSSHConnection(QStringLiteral("a"))).message;
        QDir(homeSsh(QString())).removeRecursively();
        QCOMPARE(got, message);
        if (!message.startsWith(u"Saved "))
            QCOMPARE(TestFiles::read(m_path), config);
    }

    // ssh -G runs Match exec commands wherever they stand in the files it reads; the check
    // follows every Include the way ssh does and leaves such a config alone.
    void matchExecIsNeverRunByTheCheck_data() {
        QTest::addColumn<QString>("config"); // MARKER stands for the file the command would create
        QTest::addColumn<QStringList>("included");
        QTest::addColumn<QString>("where");

        const QString exec = QStringLiteral("Match exec \"touch MARKER\"\n  User x\n");
        QTest::addRow("in the file itself") << exec << QStringList() << "~/.ssh/config has";
        QTest::addRow("negated, any case")
            << QString(exec).replace("Match exec", "MATCH !Exec") << QStringList() << "~/.ssh/config has";
        QTest::addRow("relative glob") << "Include conf.d/*.conf\n"
                                       << QStringList{"conf.d/a.conf", "User u\n", "conf.d/b.conf", exec}
                                       << "the included ~/.ssh/conf.d/b.conf has";
        QTest::addRow("tilde") << "Include ~/.ssh/work\n"
                               << QStringList{"work", exec} << "the included ~/.ssh/work has";
        QTest::addRow("absolute, quoted, second argument")
            << "Include /nonexistent/x \"HOME_SSH/with space\"\n"
            << QStringList{"with space", exec} << "the included ~/.ssh/with space has";
        QTest::addRow("nested, under a Host that does not apply")
            << "Host other\n  Include outer\n"
            << QStringList{"outer", "Include inner.d/[a-c]\n", "inner.d/b", exec}
            << "the included ~/.ssh/inner.d/b has";
        QTest::addRow("Include=path") << "Include=deep\n"
                                      << QStringList{"deep", exec} << "the included ~/.ssh/deep has";
    }

    void matchExecIsNeverRunByTheCheck() {
        QFETCH(QString, config);
        QFETCH(QStringList, included);
        QFETCH(QString, where);
        const QString marker = m_dir->filePath(QStringLiteral("exec-ran"));
        for (QString& text : included)
            text.replace("MARKER", marker);
        writeIncluded(included);
        config.replace("MARKER", marker).replace("HOME_SSH", homeSsh(QString()).chopped(1));
        QVERIFY(TestFiles::write(m_path, config.toUtf8()));

        const QString note = QStringLiteral(" OpenSSH did not check the change: ") + where +
                             QStringLiteral(" a Match exec line, whose command the check would run.");
        QCOMPARE(QCoro::waitFor(editor().saveSSHConnection(std::nullopt, "b", "h", "", "", {})).message,
                 "Added b." + note);
        QCOMPARE(
            QCoro::waitFor(editor().saveSSHConnection(QStringLiteral("b"), "b", "h2", "", "", {"b"})).message,
            "Saved b." + note);
        QCOMPARE(QCoro::waitFor(editor().deleteSSHConnection(QStringLiteral("b"))).message,
                 "Deleted b." + note);
        // Every check has ended (each was awaited), so a command it ran would have left the file.
        QVERIFY(!QFile::exists(marker));
        QVERIFY(QFile::exists(homeSsh(QString())) || included.isEmpty());
        QDir(homeSsh(QString())).removeRecursively();
    }

    void unreadableIncludedFileIsSaid() {
        QVERIFY(TestFiles::write(m_path, "Include fifo\n"));
        QDir().mkpath(homeSsh(QString()));
        QVERIFY(::mkfifo(QFile::encodeName(homeSsh("fifo")).constData(), 0600) == 0);
        QCOMPARE(QCoro::waitFor(editor().saveSSHConnection(std::nullopt, "b", "h", "", "", {})).message,
                 QStringLiteral("Added b. OpenSSH did not check the change: Ferrywick cannot read "
                                "~/.ssh/fifo, which it includes."));
        QDir(homeSsh(QString())).removeRecursively();
    }

    // Include lines that pull in real settings: after a delete, ssh -G resolves every other
    // name exactly as before, and the deleted name like one the file does not list.
    void deleteWithIncludedSettings_data() {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QByteArray>("after");

        const QByteArray config("Host web\n"
                                "    HostName 10.0.0.5\n"
                                "\n"
                                "Host bastion-users\n"
                                "    HostName 10.0.0.6\n"
                                "    Include bastion.d/*.conf\n"
                                "\n"
                                "Host db\n"
                                "    HostName 10.0.0.7\n"
                                "    Include ~/.ssh/db.conf\n"
                                "Host cache\n"
                                "    HostName 10.0.0.8\n"
                                "Include common.d/*\n");
        QTest::addRow("entry with a glob Include")
            << config << "bastion-users"
            << QByteArray(
                   "Host web\n    HostName 10.0.0.5\n\n\nHost db\n    HostName 10.0.0.7\n"
                   "    Include ~/.ssh/db.conf\nHost cache\n    HostName 10.0.0.8\nInclude common.d/*\n");
        QTest::addRow("entry with a ~ Include")
            << config << "db"
            << QByteArray("Host web\n    HostName 10.0.0.5\n\nHost bastion-users\n    HostName 10.0.0.6\n"
                          "    Include bastion.d/*.conf\n\nHost cache\n    HostName 10.0.0.8\n"
                          "Include common.d/*\n");
        QTest::addRow("the last entry keeps no Include of its own")
            << config << "cache"
            << QByteArray("Host web\n    HostName 10.0.0.5\n\nHost bastion-users\n    HostName 10.0.0.6\n"
                          "    Include bastion.d/*.conf\n\nHost db\n    HostName 10.0.0.7\n"
                          "    Include ~/.ssh/db.conf\n");
    }

    void deleteWithIncludedSettings() {
        QFETCH(QByteArray, config);
        QFETCH(QString, host);
        QFETCH(QByteArray, after);
        writeIncluded({"bastion.d/jump.conf", "ProxyJump jumpbox\nPort 2200\n", "db.conf", "User postgres\n",
                       "common.d/keys", "IdentityFile ~/.ssh/id_common\n"});
        QVERIFY(TestFiles::write(m_path, config));
        const QStringList probes{"web", "bastion-users", "db", "cache", "zz-unlisted"};
        const auto before = OpenSshOracle::resolveAll(m_path, probes);
        QCOMPARE(OpenSshOracle::option(before.value("bastion-users"), "proxyjump"),
                 QStringLiteral("jumpbox"));
        QCOMPARE(OpenSshOracle::option(before.value("db"), "user"), QStringLiteral("postgres"));

        QCOMPARE(QCoro::waitFor(editor().deleteSSHConnection(host)).message, "Deleted " + host + ".");
        QCOMPARE(TestFiles::read(m_path), after);
        for (const QString& name : probes) {
            if (name != host)
                QVERIFY2(OpenSshOracle::resolve(m_path, name) == before.value(name), qPrintable(name));
        }
        QString deleted = OpenSshOracle::resolve(m_path, host).options;
        QString unlisted = OpenSshOracle::resolve(m_path, "zz-unlisted").options;
        QCOMPARE(deleted.replace(host, "NAME"), unlisted.replace("zz-unlisted", "NAME"));
        QDir(homeSsh(QString())).removeRecursively();
    }

    void nonUtf8FileIsNeverRewritten() {
        const QByteArray latin1("Host caf\xe9\n    HostName old\nHost b\n");
        QVERIFY(TestFiles::write(m_path, latin1));
        const QString refusal = SSHConfigEditor::notTextMessage();

        QCOMPARE(
            QCoro::waitFor(editor().saveSSHConnection(QStringLiteral("b"), "b", "new", "", "", {})).message,
            refusal);
        QCOMPARE(QCoro::waitFor(editor().saveSSHConnection(std::nullopt, "c", "h", "", "", {})).message,
                 refusal);
        QCOMPARE(QCoro::waitFor(editor().deleteSSHConnection(QStringLiteral("b"))).message, refusal);
        QCOMPARE(TestFiles::read(m_path), latin1);
    }

    void rewriteKeepsModeAndSymlink() {
        const QString target = m_dir->filePath(QStringLiteral("dotfiles/ssh_config"));
        QVERIFY(TestFiles::write(target, "Host a\n    HostName old\n"));
        QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        QVERIFY(QFile::link(QStringLiteral("../dotfiles/ssh_config"), m_path));

        QCOMPARE(
            QCoro::waitFor(editor().saveSSHConnection(QStringLiteral("a"), "a", "new", "", "", {})).message,
            QStringLiteral("Saved a."));
        QCOMPARE(QCoro::waitFor(editor().saveSSHConnection(std::nullopt, "b", "h", "", "", {"a"})).message,
                 QStringLiteral("Added b."));
        QCOMPARE(QCoro::waitFor(editor().deleteSSHConnection(QStringLiteral("a"))).message,
                 QStringLiteral("Deleted a."));

        QVERIFY(QFileInfo(m_path).isSymLink());
        // The blank line before b separates entries and stays.
        QCOMPARE(TestFiles::read(target), QByteArray("\nHost b\n    HostName h\n"));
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
        const Outcome added = QCoro::waitFor(editor().saveSSHConnection(std::nullopt, "a", "h", "", "", {}));
        QVERIFY(!added.saved);
        QVERIFY(!added.message.isEmpty());
        for (const char* prefix : {"Added ", "Saved ", "Deleted "})
            QVERIFY2(!added.message.startsWith(QLatin1String(prefix)), qPrintable(added.message));
        QCOMPARE(QCoro::waitFor(editor().deleteSSHConnection(QStringLiteral("a"))).message,
                 QStringLiteral("Could not read ~/.ssh/config."));
    }
};

int runSSHConfigEditorTest(int argc, char** argv) {
    SSHConfigEditorTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "SSHConfigEditorTest.moc"
