#include "SSHConfigEditor.h"
#include "SSHConfigHosts.h"
#include "TestFiles.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QStringList aliasPool{"a", "b", "web1", "Web1", "web10", "db"};

QString pick(QRandomGenerator& random, const QStringList& choices) {
    return choices.at(random.bounded(qsizetype(choices.size())));
}

QString hostLine(QRandomGenerator& random) {
    QStringList names;
    const int count = 1 + random.bounded(3);
    for (int i = 0; i < count; ++i)
        names.append(random.bounded(6) == 0 ? pick(random, {"*", "*.internal", "db?"})
                                            : pick(random, aliasPool));
    const QString keyword = pick(random, {"Host ", "host  ", "HOST ", "  Host ", "Host\t", "\tHost "});
    const QString separator = random.bounded(4) == 0 ? QStringLiteral("\t") : QStringLiteral(" ");
    QString line = keyword + names.join(separator);
    if (random.bounded(5) == 0)
        line += QStringLiteral(" # note");
    return line;
}

// A config in which every kind of line the editor meets turns up now and then.
QStringList generatedLines(QRandomGenerator& random) {
    QStringList lines;
    const int count = random.bounded(25);
    for (int i = 0; i < count; ++i) {
        switch (random.bounded(10)) {
        case 0:
        case 1:
            lines.append(hostLine(random));
            break;
        case 2:
            lines.append(pick(random, {"Match user root", "match host *.x exec \"true\"", "Match all"}));
            break;
        case 3:
            lines.append(pick(random, {"# comment", "  #Host a", "##"}));
            break;
        case 4:
            lines.append(pick(random, {"", "   ", "\t"}));
            break;
        case 5:
            lines.append(pick(random, {"Host=a", "HostName=h", "Port = 22", "User=x y"}));
            break;
        default:
            lines.append(pick(random, {"    HostName h1", "\tUser u", "  Port 2200",
                                       "    IdentityFile ~/.ssh/k", "ProxyJump j", "    hostname  h2  "}));
        }
    }
    return lines;
}

bool isSectionStart(const QString& line) {
    const QStringList words =
        line.trimmed().split(QRegularExpression(QStringLiteral("[ \\t]+")), Qt::SkipEmptyParts);
    return !words.isEmpty() && (words[0].toLower() == u"host" || words[0].toLower() == u"match");
}

bool namesAlias(const QString& line, const QString& alias) {
    const QStringList words =
        line.trimmed().split(QRegularExpression(QStringLiteral("[ \\t]+")), Qt::SkipEmptyParts);
    return !words.isEmpty() && words[0].toLower() == u"host" && words.mid(1).contains(alias);
}

// Indexes of the lines of the entries whose Host line names alias (all of them, or the first).
QSet<qsizetype> entryLines(const QStringList& lines, const QString& alias, bool firstOnly) {
    QSet<qsizetype> touched;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!namesAlias(lines[i], alias))
            continue;
        touched.insert(i);
        while (i + 1 < lines.size() && !isSectionStart(lines[i + 1]))
            touched.insert(++i);
        if (firstOnly)
            break;
    }
    return touched;
}

bool isSubsequence(const QStringList& needles, const QStringList& haystack) {
    qsizetype at = 0;
    for (const QString& needle : needles) {
        while (at < haystack.size() && haystack[at] != needle)
            ++at;
        if (at == haystack.size())
            return false;
        ++at;
    }
    return true;
}

} // namespace

class SSHConfigFuzzTest : public QObject {
    Q_OBJECT

private slots:
    void editsTouchOnlyTheirEntry() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("config"));
        const SSHConfigEditor editor(path);
        QRandomGenerator random(20240613);

        for (int round = 0; round < 400; ++round) {
            const QStringList lines = generatedLines(random);
            const bool crlf = random.bounded(3) == 0;
            const QString newline = crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
            QString text = lines.join(newline);
            if (!lines.isEmpty() && random.bounded(4) != 0)
                text += newline;
            QVERIFY(TestFiles::write(path, text.toUtf8()));
            const QString context = QStringLiteral("round %1:\n%2").arg(round).arg(text);

            const QStringList hosts = SSHConfigHosts::load(path);
            for (const QString& host : hosts)
                QVERIFY2(aliasPool.contains(host), qPrintable(context));

            const QString alias = pick(random, aliasPool);
            const bool present = std::any_of(lines.begin(), lines.end(), [&alias](const QString& line) {
                return namesAlias(line, alias);
            });
            const bool deleting = random.bounded(2) == 0;
            const QString newAlias = random.bounded(3) == 0 ? QStringLiteral("renamed") : alias;
            if (deleting) {
                const SSHConfigEditor::DeleteOutcome outcome = editor.deleteSSHConnection(alias);
                QVERIFY2(outcome.deleted == present, qPrintable(context + outcome.message));
            } else {
                const SSHConfigEditor::SaveOutcome outcome =
                    editor.saveSSHConnection(alias, newAlias, QStringLiteral("fuzz-host"), {}, {}, {});
                QVERIFY2(outcome.saved == present, qPrintable(context + outcome.message));
            }

            const QString after = QString::fromUtf8(TestFiles::read(path));
            if (!present) {
                QCOMPARE(after, text);
                continue;
            }
            const QStringList afterLines = after.split(newline);
            const QSet<qsizetype> touched = entryLines(lines, alias, !deleting);
            QStringList untouched;
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (!touched.contains(i))
                    untouched.append(lines[i]);
            }
            QVERIFY2(isSubsequence(untouched, afterLines), qPrintable(context + "\n=>\n" + after));
            QVERIFY2(text.endsWith(newline) == after.endsWith(newline) || after.isEmpty(),
                     qPrintable(context + "\n=>\n" + after));
            if (crlf)
                QVERIFY2(after.count(u'\n') == after.count(QStringLiteral("\r\n")), qPrintable(after));
            if (deleting) {
                QVERIFY2(!SSHConfigHosts::load(path).contains(alias), qPrintable(context + "\n=>\n" + after));
            } else {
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
