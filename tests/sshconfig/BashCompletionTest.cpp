#include "TestFiles.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The shipped bash completion, run by bash itself against a config the test writes.
class BashCompletionTest : public QObject {
    Q_OBJECT

private:
    // What Tab offers after the words typed so far, one completion a line.
    static QStringList complete(const QString& home, const QStringList& words) {
        QStringList quoted;
        for (const QString& word : words)
            quoted.append(u'\'' + QString(word).replace(u'\'', QStringLiteral("'\\''")) + u'\'');
        const QString script = QStringLiteral("source \"$1\"\n"
                                              "COMP_WORDS=(ferrywick %1)\n"
                                              "COMP_CWORD=%2\n"
                                              "_ferrywick\n"
                                              "printf '%s\\n' \"${COMPREPLY[@]}\"\n")
                                   .arg(quoted.join(u' '))
                                   .arg(words.size());
        QProcess bash;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        bash.setProcessEnvironment(environment);
        bash.start(QStringLiteral("bash"),
                   {QStringLiteral("--norc"), QStringLiteral("--noprofile"), QStringLiteral("-c"), script,
                    QStringLiteral("bash"),
                    QStringLiteral(FERRYWICK_SOURCE_DIR "/packaging/ferrywick.bash-completion")});
        if (!bash.waitForFinished(30000) || bash.exitCode() != 0)
            return {QStringLiteral("<bash failed: ") + QString::fromUtf8(bash.readAllStandardError()) + u'>'};
        return QString::fromUtf8(bash.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }

private slots:
    void hostAliases_data() {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("offered");

        QTest::addRow("words of a Host line")
            << QByteArray("Host web db\nHostName x\n") << "" << QStringList{"web", "db"};
        QTest::addRow("Host=alias and spaced equals sign")
            << QByteArray("Host=eq1\nHOST = eq2\n  host\tindented\n") << ""
            << QStringList{"eq1", "eq2", "indented"};
        QTest::addRow("patterns, negations and comments left out")
            << QByteArray("Host a *.lan db? !b # c\n#Host d\n") << "" << QStringList{"a"};
        QTest::addRow("prefix") << QByteArray("Host web1 web2 db\n") << "we" << QStringList{"web1", "web2"};
        QTest::addRow("prefix is text, not a pattern")
            << QByteArray("Host web1 xweb\n") << "*web" << QStringList{};
        QTest::addRow("shell words offered as quoted text")
            << QByteArray("Host good-box $(MARK)\n") << "" << QStringList{"good-box", "\\$\\(MARK\\)"};
    }

    void hostAliases() {
        QFETCH(QByteArray, config);
        QFETCH(QString, typed);
        QFETCH(QStringList, offered);
        QTemporaryDir home;
        QVERIFY(TestFiles::write(home.filePath(QStringLiteral(".ssh/config")), config));
        QCOMPARE(complete(home.path(), {QStringLiteral("on"), QStringLiteral("--host"), typed}), offered);
    }

    // Command substitution, backquotes and globs in the config are text to the completion.
    void configTextIsNeverRun() {
        QTemporaryDir home;
        const QString marker = home.filePath(QStringLiteral("ran"));
        const QByteArray path = marker.toUtf8();
        QVERIFY(TestFiles::write(home.filePath(QStringLiteral(".ssh/config")),
                                 "Host good-box $(touch " + path + ".1) `touch " + path +
                                     ".2`\n"
                                     "Host=x$(touch${IFS}" +
                                     path + ".3)\nHost ~root /*\n"));
        for (const QString& typed : {QString(), QStringLiteral("g"), QStringLiteral("$(")}) {
            const QStringList offered =
                complete(home.path(), {QStringLiteral("on"), QStringLiteral("--host"), typed});
            QVERIFY2(!offered.isEmpty() || typed == u"$(", qPrintable(offered.join(u',')));
        }
        // bash has exited each time, so anything it ran has run.
        for (const char* suffix : {".1", ".2", ".3"})
            QVERIFY2(!QFile::exists(marker + QLatin1String(suffix)), suffix);
        QCOMPARE(complete(home.path(), {QStringLiteral("on"), QStringLiteral("--host"), QStringLiteral("~")}),
                 QStringList{"\\~root"});
    }
};

int runBashCompletionTest(int argc, char** argv) {
    BashCompletionTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "BashCompletionTest.moc"
