#include "OpenSshOracle.h"
#include "SSHConfigEditor.h"
#include "SSHConfigHosts.h"
#include "TestFiles.h"

#include <QCoroTask>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QStringList aliasPool{"a", "b", "web1", "Web1", "web10", "db"};
// Names no entry lists: they meet only the wildcard sections.
const QStringList wildcardProbes{"dbx", "q.internal", "zz"};

QString pick(QRandomGenerator& random, const QStringList& choices) {
    return choices.at(random.bounded(qsizetype(choices.size())));
}

// A generated line and what the generator meant by it, so that the checks below never
// have to read the text the way the editor does.
struct Line {
    QString text;
    QStringList hostNames;        // the names of a Host line
    bool wildcardSection = false; // a Host line with a pattern, or a Match line
    bool setsHostName = false;
};

Line hostLine(QRandomGenerator& random) {
    Line line;
    const int count = 1 + random.bounded(3);
    for (int i = 0; i < count; ++i) {
        const QString name =
            random.bounded(6) == 0 ? pick(random, {"*", "*.internal", "db?"}) : pick(random, aliasPool);
        line.hostNames.append(name);
        line.wildcardSection = line.wildcardSection || name.contains(u'*') || name.contains(u'?');
    }
    const QString keyword = pick(
        random, {"Host ", "host  ", "HOST ", "  Host ", "Host\t", "\tHost ", "Host=", "Host = ", "hOST\t= "});
    const QString separator = random.bounded(4) == 0 ? QStringLiteral("\t") : QStringLiteral(" ");
    line.text = keyword + line.hostNames.join(separator);
    // A trailing comment, now and then naming another alias.
    if (random.bounded(5) == 0)
        line.text += QStringLiteral(" # see ") + pick(random, aliasPool);
    return line;
}

// A config in which every kind of line the editor meets turns up now and then, all of it
// accepted by OpenSSH.
QList<Line> generatedLines(QRandomGenerator& random) {
    QList<Line> lines;
    const int count = random.bounded(25);
    for (int i = 0; i < count; ++i) {
        switch (random.bounded(10)) {
        case 0:
        case 1:
            lines.append(hostLine(random));
            break;
        case 2:
            lines.append(
                {pick(random, {"Match user root", "match host *.x exec \"true\"", "Match all"}), {}, true});
            break;
        case 3:
            lines.append({pick(random, {"# comment", "  #Host a", "##", "# Host b"})});
            break;
        case 4:
            lines.append({pick(random, {"", "   ", "\t"})});
            break;
        case 8:
            if (random.bounded(2) == 0) {
                // The files are written by writeIncludedFiles() below.
                lines.append({pick(random, {"    Include fuzz.d/jump.conf", "  Include ~/.ssh/fuzz.d/user*",
                                            "Include fuzz.d/*.conf", "\tInclude=fuzz.d/match.conf",
                                            "    Include fuzz.d/none-such"})});
                break;
            }
            [[fallthrough]];
        case 5: {
            const QString text = pick(random, {"HostName=h", "Port = 22", "User=x"});
            lines.append({text, {}, false, text.startsWith(QLatin1String("HostName"))});
            break;
        }
        default: {
            const QString text =
                pick(random, {"    HostName h1", "\tUser u", "  Port 2200", "    IdentityFile ~/.ssh/k",
                              "ProxyJump j", "    hostname  h2  "});
            lines.append({text, {}, false, text.trimmed().toLower().startsWith(QLatin1String("hostname"))});
        }
        }
    }
    return lines;
}

// True when the first section ssh applies to alias is its own entry, so the entry's values win.
bool ownEntryComesFirst(const QList<Line>& lines, const QString& alias) {
    bool inSection = false;
    for (const Line& line : lines) {
        if (line.hostNames.contains(alias))
            return true;
        if (line.wildcardSection)
            return false;
        if (!line.hostNames.isEmpty())
            inSection = true;
        else if (line.setsHostName && !inSection)
            return false;
    }
    return false;
}

// True when no HostName is set before the first section: such a line wins for every host.
bool noGlobalHostName(const QList<Line>& lines) {
    for (const Line& line : lines) {
        if (!line.hostNames.isEmpty() || line.wildcardSection)
            return true;
        if (line.setsHostName)
            return false;
    }
    return true;
}

// ssh -G of a name, with the name itself blanked out, to compare two names that match the same sections.
QString asUnlisted(const QString& path, const QString& name) {
    QString options = OpenSshOracle::resolve(path, name).options;
    options.replace(
        QRegularExpression(QStringLiteral("^(host|hostname) ") + QRegularExpression::escape(name) +
                               QStringLiteral("$"),
                           // ssh prints the host name in lower case.
                           QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption),
        QStringLiteral("\\1 NAME"));
    return options;
}

// What the generated Include lines pull in: real settings, a Match of its own, a nested Include.
void writeIncludedFiles() {
    const QString folder = QDir::homePath() + QStringLiteral("/.ssh/fuzz.d/");
    TestFiles::write(folder + "jump.conf", "ProxyJump jumpbox\nPort 2200\n");
    TestFiles::write(folder + "user.conf", "User postgres\nInclude fuzz.d/jump.conf\n");
    TestFiles::write(folder + "match.conf", "Match host db\n  User dbadmin\nHost *.internal\n  Port 2022\n");
}

} // namespace

class SSHConfigFuzzTest : public QObject {
    Q_OBJECT

private slots:
    // Judged by OpenSSH itself: after every edit the file is accepted, the edited alias resolves
    // to its new values, the deleted one to nothing of its own, and every other name as before.
    void editsTouchOnlyTheirEntry_data() {
        // Each round runs ssh -G a few dozen times, so the rounds are split into batches that
        // each stay well within the test function time limit.
        QTest::addColumn<quint32>("seed");
        for (quint32 batch = 0; batch < 3; ++batch)
            QTest::addRow("batch %u", batch) << 20240613 + batch;
    }

    void initTestCase() { writeIncludedFiles(); }

    void cleanupTestCase() { QDir(QDir::homePath() + QStringLiteral("/.ssh/fuzz.d")).removeRecursively(); }

    void editsTouchOnlyTheirEntry() {
        QFETCH(quint32, seed);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("config"));
        const SSHConfigEditor editor(path);
        QRandomGenerator random(seed);

        for (int round = 0; round < 25; ++round) {
            const QList<Line> lines = generatedLines(random);
            QStringList texts;
            for (const Line& line : lines)
                texts.append(line.text);
            const bool crlf = random.bounded(3) == 0;
            const QString newline = crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
            QString text = texts.join(newline);
            if (!lines.isEmpty() && random.bounded(4) != 0)
                text += newline;
            QVERIFY(TestFiles::write(path, text.toUtf8()));
            const QString context = QStringLiteral("round %1:\n%2").arg(round).arg(text);

            QSet<QString> listed;
            for (const Line& line : lines) {
                for (const QString& name : line.hostNames) {
                    if (aliasPool.contains(name))
                        listed.insert(name);
                }
            }
            QStringList hosts = SSHConfigHosts::load(path);
            QCOMPARE(QSet<QString>(hosts.begin(), hosts.end()), listed);

            const QStringList probes = aliasPool + wildcardProbes + QStringList{"renamed"};
            const auto before = OpenSshOracle::resolveAll(path, probes);
            QVERIFY2(before.value("zz").accepted, qPrintable(context));

            const int mode = random.bounded(5);
            const bool deleting = mode < 2;
            const bool adding = mode == 4;
            const QString alias = adding ? QStringLiteral("fresh") : pick(random, aliasPool);
            const bool present = adding || listed.contains(alias);
            const QString newAlias = !adding && random.bounded(3) == 0 ? QStringLiteral("renamed") : alias;
            if (deleting) {
                const SSHConfigEditor::DeleteOutcome outcome =
                    QCoro::waitFor(editor.deleteSSHConnection(alias));
                QVERIFY2(outcome.deleted == present, qPrintable(context + outcome.message));
            } else if (adding) {
                const SSHConfigEditor::SaveOutcome outcome = QCoro::waitFor(editor.saveSSHConnection(
                    std::nullopt, alias, QStringLiteral("fuzz-host"), {}, {}, hosts));
                QVERIFY2(outcome.saved, qPrintable(context + outcome.message));
            } else {
                const SSHConfigEditor::SaveOutcome outcome = QCoro::waitFor(
                    editor.saveSSHConnection(alias, newAlias, QStringLiteral("fuzz-host"), {}, {}, {}));
                QVERIFY2(outcome.saved == present, qPrintable(context + outcome.message));
            }

            const QString after = QString::fromUtf8(TestFiles::read(path));
            if (!present) {
                QCOMPARE(after, text);
                continue;
            }
            const QString outcomeContext = context + "\n=>\n" + after;
            QVERIFY2(text.endsWith(newline) == after.endsWith(newline) || after.isEmpty() || adding,
                     qPrintable(outcomeContext));
            // A file without any line break has none to follow.
            if (crlf && text.contains(u'\n'))
                QVERIFY2(after.count(u'\n') == after.count(QStringLiteral("\r\n")), qPrintable(after));

            for (const QString& name : probes) {
                if (name == alias || name == newAlias)
                    continue;
                const OpenSshOracle::Resolution now = OpenSshOracle::resolve(path, name);
                QVERIFY2(now.accepted, qPrintable(outcomeContext));
                QVERIFY2(now == before.value(name), qPrintable(name + " changed in " + outcomeContext));
            }
            if (deleting) {
                QVERIFY2(asUnlisted(path, alias) == asUnlisted(path, QStringLiteral("zz")),
                         qPrintable(outcomeContext));
            } else {
                const OpenSshOracle::Resolution edited = OpenSshOracle::resolve(path, newAlias);
                QVERIFY2(edited.accepted, qPrintable(outcomeContext));
                if (adding ? noGlobalHostName(lines) : ownEntryComesFirst(lines, alias))
                    QVERIFY2(OpenSshOracle::option(edited, "hostname") == u"fuzz-host",
                             qPrintable(outcomeContext));
                QCOMPARE(editor.connectionDetails(newAlias).hostName, QStringLiteral("fuzz-host"));
            }
        }
    }
};

int runSSHConfigFuzzTest(int argc, char** argv) {
    SSHConfigFuzzTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "SSHConfigFuzzTest.moc"
