/*
 * Drives the login item service against real autostart entries in a throwaway folder. Before each
 * test XDG_CONFIG_HOME is pointed at a new temporary folder, so the service and the two file
 * helpers here work on the same path inside it. The tests turn the entry on and off, hand the
 * service entries written by the test, and compare the stored bytes, including how program paths
 * are quoted. An empty optional from setEnabled means success; a filled one carries the error
 * text.
 */
#include "XdgLoginItemService.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class XdgLoginItemServiceTest : public QObject {
    Q_OBJECT

private:
    // Owned here and made anew by init, because a QTemporaryDir stands for one folder for its
    // whole life and each test needs an empty one.
    QTemporaryDir* m_config = nullptr;

    // Makes the folder first, since QFile::open does not create missing directories. A short write
    // counts as a failure too.
    static bool writeEntry(const QByteArray& text) {
        QDir().mkpath(QFileInfo(XdgLoginItemService::entryPath()).absolutePath());
        QFile file(XdgLoginItemService::entryPath());
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    }

    // A missing entry and an empty one both come back as an empty array, so the contains() checks
    // fail in either case.
    static QByteArray readEntry() {
        QFile file(XdgLoginItemService::entryPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void init() {
        m_config = new QTemporaryDir;
        QVERIFY(m_config->isValid());
        qputenv("XDG_CONFIG_HOME", m_config->path().toUtf8());
        // Checked before a test writes anything: if the variable had no effect, the tests would
        // change the login entry of the account they run under.
        QCOMPARE(XdgLoginItemService::entryPath(),
                 m_config->filePath(QStringLiteral("autostart/ferrywick.desktop")));
    }

    // Runs after each data row as well. Deleting the object removes the folder with the entry in
    // it, so no row sees what the row before it stored.
    void cleanup() {
        delete m_config;
        m_config = nullptr;
    }

    void onWritesTheEntryAndOffRemovesIt() {
        XdgLoginItemService service(QStringLiteral("/opt/ferrywick/bin/ferrywick"));
        QVERIFY(!service.isEnabled());

        QCOMPARE(service.setEnabled(true), std::nullopt);
        QVERIFY(service.isEnabled());
        // A second object built without a program sees the entry too, so the answer comes from the
        // file and not from the object that wrote it.
        QVERIFY(XdgLoginItemService().isEnabled());
        const QByteArray entry = readEntry();
        QVERIFY(entry.startsWith("[Desktop Entry]\n"));
        // The line breaks on both sides make this match a whole line, not the tail of another key.
        QVERIFY(entry.contains("\nType=Application\n"));
        QVERIFY(entry.contains("\nExec=\"/opt/ferrywick/bin/ferrywick\"\n"));

        QCOMPARE(service.setEnabled(false), std::nullopt);
        QVERIFY(!QFile::exists(XdgLoginItemService::entryPath()));
        QVERIFY(!service.isEnabled());
        QCOMPARE(service.setEnabled(false), std::nullopt); // already off
    }

    void defaultProgramIsThisOne() {
        QCOMPARE(XdgLoginItemService().setEnabled(true), std::nullopt);
        // The path is put in as it is, so this holds as long as the test program's own path has no
        // character that gets escaped, such as $ or %.
        QVERIFY(readEntry().contains("Exec=\"" + QCoreApplication::applicationFilePath().toUtf8() + "\"\n"));
    }

    void switchedOffEntries_data() {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<bool>("enabled");
        QTest::addRow("plain") << QByteArray("[Desktop Entry]\nExec=x\n") << true;
        QTest::addRow("Hidden") << QByteArray("[Desktop Entry]\nExec=x\nHidden=true\n") << false;
        // Spaces around the equals sign must not hide the switch.
        QTest::addRow("GNOME switch off")
            << QByteArray("[Desktop Entry]\nX-GNOME-Autostart-enabled = false\n") << false;
        QTest::addRow("Hidden=false") << QByteArray("[Desktop Entry]\nHidden=false\n") << true;
        // Here Hidden belongs to the action's group. Only keys under [Desktop Entry] decide
        // whether the entry is on.
        QTest::addRow("other group") << QByteArray(
                                            "[Desktop Entry]\nExec=x\n[Desktop Action a]\nHidden=true\n")
                                     << true;
    }

    void switchedOffEntries() {
        QFETCH(QByteArray, entry);
        QFETCH(bool, enabled);
        QVERIFY(writeEntry(entry));
        XdgLoginItemService service(QStringLiteral("/usr/bin/ferrywick"));
        QCOMPARE(service.isEnabled(), enabled);

        // Turning on leaves an enabled entry alone and replaces a switched-off one.
        QCOMPARE(service.setEnabled(true), std::nullopt);
        QVERIFY(service.isEnabled());
        // One comparison covers both directions: for an enabled row the bytes must be unchanged,
        // for a switched-off row they must differ.
        QCOMPARE(readEntry() == entry, enabled);
    }

    void execQuoting_data() {
        // Expected as stored: the quoting of the Exec key, then the escapes of the key file format.
        QTest::addColumn<QString>("program");
        QTest::addColumn<QByteArray>("exec");
        QTest::addRow("space") << "/opt/Ferry wick/ferrywick"
                               << QByteArray("Exec=\"/opt/Ferry wick/ferrywick\"");
        // Quoting turns $ into \$, and the key file format doubles that backslash, so the file
        // holds two backslashes before the $.
        QTest::addRow("dollar") << "/tmp/$HOME/f" << QByteArray("Exec=\"/tmp/\\\\$HOME/f\"");
        QTest::addRow("quote") << "/tmp/a\"b" << QByteArray("Exec=\"/tmp/a\\\\\"b\"");
        // One backslash becomes two by quoting and four by the key file escapes.
        QTest::addRow("backslash") << "/tmp/a\\b" << QByteArray("Exec=\"/tmp/a\\\\\\\\b\"");
        // A single % would start a field code in an Exec value, so it is doubled.
        QTest::addRow("percent") << "/tmp/100%f" << QByteArray("Exec=\"/tmp/100%%f\"");
        // The break is stored as a backslash and an n. Stored raw, it would put Hidden=true on a
        // line of its own and switch the entry off.
        QTest::addRow("line break") << "/tmp/a\nHidden=true" << QByteArray("Exec=\"/tmp/a\\nHidden=true\"");
    }

    void execQuoting() {
        QFETCH(QString, program);
        QFETCH(QByteArray, exec);
        XdgLoginItemService service(program);
        QCOMPARE(service.setEnabled(true), std::nullopt);
        QVERIFY2(readEntry().contains("\n" + exec + "\n"), readEntry().constData());
        QVERIFY(service.isEnabled());
    }

    void unwritableFolderGivesTheSystemsError() {
        // A regular file where the folder belongs stops the write even for root.
        QFile blocker(m_config->filePath(QStringLiteral("autostart")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        XdgLoginItemService service(QStringLiteral("/usr/bin/ferrywick"));
        const std::optional<QString> error = service.setEnabled(true);
        QVERIFY(error.has_value());
        QVERIFY(!error->isEmpty());
        QVERIFY(!service.isEnabled());
        // With no entry there, off is already reached, so the same folder that stops turning on is
        // no error for turning off.
        QCOMPARE(service.setEnabled(false), std::nullopt);
    }

    void removalFailureGivesTheSystemsError() {
        // A non-empty folder in the entry's place cannot be removed as a file.
        QVERIFY(QDir().mkpath(XdgLoginItemService::entryPath() + QStringLiteral("/inside")));
        XdgLoginItemService service(QStringLiteral("/usr/bin/ferrywick"));
        const std::optional<QString> error = service.setEnabled(false);
        QVERIFY(error.has_value());
        QVERIFY(!error->isEmpty());
    }
};

QTEST_GUILESS_MAIN(XdgLoginItemServiceTest)
#include "XdgLoginItemServiceTest.moc"
