/*
 * Checks how stored settings and upload history are read, defaulted, migrated and written back,
 * and how targets, remote folders and file names are derived from them. Nearly all settings tests
 * put JSON into an in-memory store or set fields directly, then compare what comes out. Some also
 * compare the stored bytes, because reading must leave them alone except in one migration. Folder
 * defaults depend on the environment, so a temporary home is set up before the first test and its
 * folder names are wiped after each one.
 */
#include "Settings.h"
#include "LastUpload.h"
#include "MemoryPreferencesStore.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

namespace {

// Ends the run when the file can't be opened, so a missing record is never compared as empty
// bytes. The test data macro has to be a string literal, since it is joined to the path at compile
// time.
QByteArray storedRecord(const QString& name) {
    QFile file(QStringLiteral(FERRYWICK_TEST_DATA "/records/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing test data %s", qPrintable(name));
    return file.readAll();
}

} // namespace

// Qt Test runs the private slots in order of declaration, and a slot with a matching _data
// function once per row. The temporary home is shared by them all and is deleted with the object.
class SettingsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

    // The desktop's names of the user's folders, as xdg-user-dirs writes them; none without text.
    void writeUserDirs(const QByteArray& text) {
        QDir().mkpath(m_home.filePath(".config"));
        QFile file(m_home.filePath(".config/user-dirs.dirs"));
        // Empty text means no file at all, which is a different case from an empty file. Removing
        // one that was never written does no harm.
        if (text.isEmpty()) {
            file.remove();
            return;
        }
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file is closed, and so flushed, when it goes out of scope on return; a caller can
        // load settings right after.
        file.write(text);
    }

private slots:
    void initTestCase() {
        // The defaults follow the home folder and the desktop's folder names: never the real ones.
        qputenv("HOME", m_home.path().toUtf8());
        // An inherited value could point outside the temporary home, so it is set to the same
        // folder writeUserDirs writes to.
        qputenv("XDG_CONFIG_HOME", m_home.filePath(".config").toUtf8());
    }

    // Runs after each test function and each data row, so folder names written by one row can't
    // change the defaults seen by the next.
    void cleanup() { writeUserDirs({}); }

    void defaultsWhenNothingStored() {
        MemoryPreferencesStore store;
        const Settings s = Settings::load(store);
        // Comparing with defaults() alone would still pass if a default changed by accident, so
        // the values are also spelled out below.
        QCOMPARE(s, Settings::defaults());
        QCOMPARE(s.host, QString());
        QVERIFY(!s.port);
        QCOMPARE(s.remoteDir, QStringLiteral("~/.ferrywick"));
        QCOMPARE(s.screenshotFolder, QDir::homePath() + QStringLiteral("/Desktop"));
        QCOMPARE(s.filenamePattern, QStringLiteral("screenshot-{yyyyMMdd-HHmmss}.png"));
        QVERIFY(s.monitorClipboard && !s.monitorScreenshots && !s.showNotifications && s.autoCopyPath);
        QVERIFY(s.remoteDirsByHost.isEmpty());
        QCOMPARE(s.cleanupDays, 0);
        QVERIFY(!s.launchAtLogin);
        // Loading from an empty store must not write the defaults into it.
        QVERIFY(store.values.isEmpty());
    }

    // An expected empty host together with defaults set to true means the whole record was
    // dropped: those rows with a valid host "a" lose it as well.
    void decoding_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("defaults");
        QTest::addRow("only host") << QByteArray(R"({"host":"devbox"})") << "devbox" << false;
        // A null counts as an absent key, so the host beside it is still used.
        QTest::addRow("null takes default") << QByteArray(R"({"host":"a","remoteDir":null})") << "a" << false;
        QTest::addRow("unknown key ignored") << QByteArray(R"({"host":"a","colour":3})") << "a" << false;
        // A wrong type in one field is enough to refuse the record; numbers are not read from text
        // here, unlike in setField for the port.
        QTest::addRow("cleanupDays as text") << QByteArray(R"({"host":"a","cleanupDays":"7"})") << "" << true;
        QTest::addRow("port as fraction") << QByteArray(R"({"host":"a","port":22.5})") << "" << true;
        QTest::addRow("map value not text")
            << QByteArray(R"({"host":"a","remoteDirsByHost":{"x":1}})") << "" << true;
        QTest::addRow("not JSON") << QByteArray("{host") << "" << true;
        QTest::addRow("array") << QByteArray("[]") << "" << true;
    }

    void decoding() {
        QFETCH(QByteArray, stored);
        QFETCH(QString, host);
        QFETCH(bool, defaults);
        MemoryPreferencesStore store;
        store.setData(Settings::storageKey, stored);
        const Settings s = Settings::load(store);
        QCOMPARE(s.host, host);
        if (defaults)
            QCOMPARE(s, Settings::defaults());
        else
            QCOMPARE(s.remoteDir, QStringLiteral("~/.ferrywick"));
        QCOMPARE(*store.data(Settings::storageKey), stored); // a bad value stays until the next save
    }

    void roundTripAndPortKey() {
        MemoryPreferencesStore store;
        Settings s = Settings::defaults();
        s.host = "devbox";
        s.remoteDirsByHost.insert("devbox", "/srv/shots");
        // A negative count has to survive saving and loading unchanged, so neither step may clamp
        // it.
        s.cleanupDays = -3;
        s.save(store);
        // An unset port leaves its key out of the JSON altogether instead of storing null or 0.
        QVERIFY(!QJsonDocument::fromJson(*store.data(Settings::storageKey)).object().contains("port"));
        QCOMPARE(Settings::load(store), s);
        s.port = 2222;
        s.save(store);
        QCOMPARE(Settings::load(store).port, std::optional<int>(2222));
    }

    void migration_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("loaded");
        QTest::addColumn<bool>("writtenBack");
        // Only the exact old default is moved. The same folder with a trailing slash counts as the
        // user's own choice and stays.
        QTest::addRow("old default") << "~/ferrywick"
                                     << "~/.ferrywick" << true;
        QTest::addRow("with slash") << "~/ferrywick/"
                                    << "~/ferrywick/" << false;
    }

    void migration() {
        QFETCH(QString, stored);
        QFETCH(QString, loaded);
        QFETCH(bool, writtenBack);
        MemoryPreferencesStore store;
        const QByteArray json = QJsonDocument(QJsonObject{{"remoteDir", stored}}).toJson();
        store.setData(Settings::storageKey, json);
        QCOMPARE(Settings::load(store).remoteDir, loaded);
        // Looks at what the store holds after loading, since load itself saves the moved folder
        // back.
        const auto after = Settings::fromJson(*store.data(Settings::storageKey));
        QCOMPARE(after->remoteDir, writtenBack ? loaded : stored);
        // The bytes differ only in the row that migrates; otherwise load must not even reformat
        // the record.
        QCOMPARE(*store.data(Settings::storageKey) != json, writtenBack);
    }

    // Screenshots are looked for where the desktop saves them: "Screenshots" in its pictures
    // folder when it names one, else the Desktop folder.
    void defaultScreenshotFolder_data() {
        // A folder without a leading slash is taken below the temporary home; one with a slash is
        // compared as it stands.
        QTest::addColumn<QByteArray>("userDirs");
        QTest::addColumn<QString>("folder");
        // The desktop folder is deliberately named something other than Desktop: the commented-out
        // row still expects "Desktop", so the fallback doesn't follow this entry.
        const QByteArray header = "# This file is written by xdg-user-dirs-update\n"
                                  "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n";
        QTest::addRow("no user-dirs file") << QByteArray() << "Desktop";
        QTest::addRow("pictures below home") << header + "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
                                             << "Bilder/Screenshots";
        QTest::addRow("absolute, escaped")
            << QByteArray("XDG_PICTURES_DIR=\"/srv/my\\ pics/\"\n") << "/srv/my pics/Screenshots";
        QTest::addRow("last line decides") << QByteArray("XDG_PICTURES_DIR=\"$HOME/Old\"\n"
                                                         "XDG_PICTURES_DIR=\"$HOME/Fotos\"\n")
                                           << "Fotos/Screenshots";
        // An entry that points at the home folder itself counts as no pictures folder, so the
        // result is Desktop and not Screenshots directly below home.
        QTest::addRow("switched off: home itself")
            << QByteArray("XDG_PICTURES_DIR=\"$HOME/\"\n") << "Desktop";
        QTest::addRow("commented out") << header + "#XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
                                       << "Desktop";
        // A value that starts with neither $HOME nor a slash is ignored.
        QTest::addRow("not a path") << QByteArray("XDG_PICTURES_DIR=\"Bilder\"\n") << "Desktop";
    }

    void defaultScreenshotFolder() {
        QFETCH(QByteArray, userDirs);
        QFETCH(QString, folder);
        writeUserDirs(userDirs);
        const QString expected = folder.startsWith(u'/') ? folder : m_home.filePath(folder);
        QCOMPARE(Settings::defaults().screenshotFolder, expected);
        MemoryPreferencesStore store;
        QCOMPARE(Settings::load(store).screenshotFolder, expected);
    }

    // Every record stored before the folder could be chosen holds the Desktop default; it
    // reads as today's default. A folder in use, or any other, is the user's own.
    void storedDesktopDefaultReadsAsTodays_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("watching");
        QTest::addColumn<QString>("loaded");
        // With watching off, a stored Desktop is replaced by the current default,
        // Bilder/Screenshots. The next row differs only in the flag and keeps Desktop.
        QTest::addRow("old default, off") << "Desktop" << false << "Bilder/Screenshots";
        QTest::addRow("old default, watched") << "Desktop" << true << "Desktop";
        QTest::addRow("another folder") << "Desktop/shots" << false << "Desktop/shots";
    }

    void storedDesktopDefaultReadsAsTodays() {
        QFETCH(QString, stored);
        QFETCH(bool, watching);
        QFETCH(QString, loaded);
        // A pictures folder has to be named here. Without one the current default would be Desktop
        // too, and the first two rows could not be told apart.
        writeUserDirs("XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
        MemoryPreferencesStore store;
        const QByteArray json = QJsonDocument(QJsonObject{{"host", "devbox"},
                                                          {"screenshotFolder", m_home.filePath(stored)},
                                                          {"monitorScreenshots", watching}})
                                    .toJson();
        store.setData(Settings::storageKey, json);
        const Settings s = Settings::load(store);
        QCOMPARE(s.screenshotFolder, m_home.filePath(loaded));
        QCOMPARE(s.host, QStringLiteral("devbox"));
        QCOMPARE(*store.data(Settings::storageKey), json); // written at the next save, as any change
    }

    // Port 0 in a row stands for no port. The host target leaves the port out even when it is set;
    // only the display target shows it.
    void targets_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("username");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("hostTarget");
        QTest::addColumn<QString>("displayTarget");
        QTest::addRow("blanks around host") << " devbox \n"
                                            << "" << 0 << "devbox"
                                            << "devbox";
        QTest::addRow("user and port") << "devbox"
                                       << " root " << 2222 << "root@devbox"
                                       << "root@devbox:2222";
        // A username of blanks counts as none, so no "@" is put before the host.
        QTest::addRow("blank user") << "devbox"
                                    << "   " << 0 << "devbox"
                                    << "devbox";
    }

    void targets() {
        QFETCH(QString, host);
        QFETCH(QString, username);
        QFETCH(int, port);
        Settings s = Settings::defaults();
        s.host = host;
        s.username = username;
        if (port)
            s.port = port;
        QTEST(s.hostTarget(), "hostTarget");
        QTEST(s.displayTarget(), "displayTarget");
    }

    void remoteDirForHost_data() {
        QTest::addColumn<QString>("general");
        QTest::addColumn<QString>("perHostValue");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("expected");
        // Both sides are trimmed: " devbox" finds the entry for "devbox", and its value loses the
        // blanks around it.
        QTest::addRow("per-host, host with blank") << "~/.ferrywick"
                                                   << "  /srv/shots "
                                                   << " devbox"
                                                   << "/srv/shots";
        QTest::addRow("other host") << "~/.ferrywick"
                                    << "  /srv/shots "
                                    << "web"
                                    << "~/.ferrywick";
        // A blank general folder falls back to the built-in default instead of giving an empty
        // path.
        QTest::addRow("blank general") << "   "
                                       << ""
                                       << "web"
                                       << "~/.ferrywick";
        // An entry that is only blanks is passed over, and the general folder is used, trimmed
        // from " /data " to "/data".
        QTest::addRow("blank per-host entry") << " /data "
                                              << "   "
                                              << "devbox"
                                              << "/data";
    }

    void remoteDirForHost() {
        QFETCH(QString, general);
        QFETCH(QString, perHostValue);
        QFETCH(QString, host);
        Settings s = Settings::defaults();
        s.remoteDir = general;
        // An empty column means no entry is stored, which differs from the row whose entry exists
        // but is blank.
        if (!perHostValue.isEmpty())
            s.remoteDirsByHost.insert("devbox", perHostValue);
        QTEST(s.remoteDirFor(host), "expected");
    }

    void generatedFilename_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");
        const QDateTime date(QDate(2024, 3, 5), QTime(14, 7, 9));
        // The date is in local time, so the seconds are computed here and the row holds in any
        // time zone.
        const QString unix = QString::number(date.toSecsSinceEpoch());
        QTest::addRow("default") << "screenshot-{yyyyMMdd-HHmmss}.png"
                                 << "screenshot-20240305-140709.png";
        // The blanks and the colon become hyphens after the date is filled in, and .png is added
        // because the pattern has no extension.
        QTest::addRow("space and colon") << "shot {yyyy-MM-dd HH:mm}"
                                         << "shot-2024-03-05-14-07.png";
        // Each pair of braces is formatted on its own. The upper-case extension is recognised and
        // kept, so no second one is added.
        QTest::addRow("existing extension") << "{HH}{mm}{ss}.PNG"
                                            << "140709.PNG";
        // Nothing usable is left of the asterisks, so the name is built from the Unix time. A
        // pattern of blanks, further down, takes the default pattern instead.
        QTest::addRow("asterisks") << "***"
                                   << "screenshot-" + unix + ".png";
        QTest::addRow("hidden") << ".hidden"
                                << "hidden.png";
        QTest::addRow("empty braces") << "a{}b.png"
                                      << "a-b.png";
        QTest::addRow("accents") << "résumé {yyyy}"
                                 << "résumé-2024.png";
        QTest::addRow("blanks only") << "   "
                                     << "screenshot-20240305-140709.png";
        // The slash and the emoji next to each other give one hyphen, not two.
        QTest::addRow("emoji and slash") << "a/😀b.jpg"
                                         << "a-b.jpg";
        QTest::addRow("combining mark stays") << "e\u0301{yyyy}"
                                              << "e\u03012024.png";
    }

    void generatedFilename() {
        QFETCH(QString, pattern);
        Settings s = Settings::defaults();
        s.filenamePattern = pattern;
        QTEST(s.generatedFilename(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))), "expected");
    }

    // Records written by an earlier version read back to the same fields and the same bytes.
    void storedSettingsKeepTheirBytes_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<std::optional<int>>("port");
        QTest::addColumn<int>("folders");
        // The column type is std::optional<int>, so the value is wrapped to match it exactly; a
        // plain int would not be accepted for the column.
        QTest::addRow("every field") << "settings-every-field.json" << std::optional(2222) << 2;
        QTest::addRow("without port") << "settings-without-port.json" << std::optional<int>() << 0;
    }

    void storedSettingsKeepTheirBytes() {
        QFETCH(QString, file);
        QFETCH(std::optional<int>, port);
        QFETCH(int, folders);
        const QByteArray stored = storedRecord(file);
        const auto settings = Settings::fromJson(stored);
        QVERIFY(settings);
        QCOMPARE(settings->port, port);
        QCOMPARE(settings->remoteDirsByHost.size(), folders);
        // Compares bytes, not fields, so a change in key order, spacing or number format fails
        // here too.
        QCOMPARE(settings->toJson(), stored);
    }

    void storedHistoryKeepsItsBytes() {
        const QByteArray stored = storedRecord("history.json");
        const auto uploads = LastUpload::listFromJson(stored);
        QVERIFY(uploads);
        QCOMPARE(uploads->size(), 2);
        // The last three digits are milliseconds: a date cut to whole seconds would fail.
        QCOMPARE(uploads->at(0).date, QDateTime::fromMSecsSinceEpoch(1793610930125, QTimeZone::utc()));
        QCOMPARE(uploads->at(1).id,
                 QUuid::fromString(QStringLiteral("0a9b8c7d-6e5f-4a3b-8c2d-1e0f9a8b7c6d")));
        QCOMPARE(LastUpload::listToJson(*uploads), stored);
    }

    // One bad element makes the whole list unreadable, even with a good one before it, so no
    // shortened history is returned.
    void historyWithOneBadElementIsUnreadable_data() {
        QTest::addColumn<QByteArray>("stored");
        const QByteArray good =
            R"({"date":0,"host":"h","id":"6F1C2B8E-4A53-4D0E-9B7A-1F2E3D4C5B6A","localName":"a","remotePath":"/a"})";
        QTest::addRow("missing key") << "[" + good +
                                            R"(,{"date":0,"host":"h","localName":"a","remotePath":"/a"}])";
        // Unlike in the settings, null is not taken as a missing value with a default; it refuses
        // the list.
        QTest::addRow("null value")
            << "[" + good +
                   R"(,{"date":null,"host":"h","id":"6F1C2B8E-4A53-4D0E-9B7A-1F2E3D4C5B6A","localName":"a","remotePath":"/a"}])";
        // QUuid itself accepts braces, so the reader has to refuse this form on its own.
        QTest::addRow("braced id") << QByteArray(
            R"([{"date":0,"host":"h","id":"{6F1C2B8E-4A53-4D0E-9B7A-1F2E3D4C5B6A}","localName":"a","remotePath":"/a"}])");
        QTest::addRow("date as text") << QByteArray(
            R"([{"date":"0","host":"h","id":"6F1C2B8E-4A53-4D0E-9B7A-1F2E3D4C5B6A","localName":"a","remotePath":"/a"}])");
        QTest::addRow("element not an object") << "[" + good + ",3]";
    }

    void historyWithOneBadElementIsUnreadable() {
        QFETCH(QByteArray, stored);
        QVERIFY(!LastUpload::listFromJson(stored));
    }

    // Views set single fields by name; the same names as the stored keys.
    void setFieldByName_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("json");
        QTest::addRow("text") << "host" << QVariant("vps") << R"("host":"vps")";
        QTest::addRow("flag") << "autoCopyPath" << QVariant(false) << R"("autoCopyPath":false)";
        // Views may hand over numbers as doubles; 14.0 has to be stored as the whole number 14.
        QTest::addRow("number from a view") << "cleanupDays" << QVariant(14.0) << R"("cleanupDays":14)";
        // The port may arrive as typed text: the blanks are trimmed and it is stored as a number,
        // not a string.
        QTest::addRow("port as typed") << "port" << QVariant(" 2222 ") << R"("port":2222)";
        QTest::addRow("folders") << "remoteDirsByHost" << QVariant(QVariantMap{{"vps", "/srv"}})
                                 << R"("remoteDirsByHost":{"vps":"/srv"})";
    }

    void setFieldByName() {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(QString, json);
        Settings s = Settings::defaults();
        QVERIFY(s.setField(field, value));
        QVERIFY2(s.toJson().contains(json.toUtf8()), s.toJson().constData());
        // Both sides are compared as text because the types may differ, such as 14.0 and 14. A map
        // has no text form, so the folders row rests on the JSON check above.
        QCOMPARE(s.toVariantMap().value(field).toString(), value.toString().trimmed());
    }

    void setFieldRefusesUnknownNamesAndClearsPort() {
        Settings s = Settings::defaults();
        s.port = 22;
        QVERIFY(!s.setField("colour", "red"));
        // The storage key is a member of Settings but not a field, so it can't be set by name.
        QVERIFY(!s.setField("storageKey", "x"));
        QCOMPARE(s.port, std::optional(22));
        // Text that is no number still counts as handled: the call returns true and clears the
        // port instead of keeping 22.
        QVERIFY(s.setField("port", "ssh"));
        QCOMPARE(s.port, std::nullopt);
        QVERIFY(!s.toJson().contains("port"));
        // The map for views keeps the key with a null value, while the JSON leaves it out.
        QVERIFY(s.toVariantMap().contains("port"));
        QVERIFY(s.toVariantMap().value("port").isNull());
    }
};

// Runs with a core application only, so no display is needed. The moc include has to follow the
// class, which is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(SettingsTest)
#include "SettingsTest.moc"
