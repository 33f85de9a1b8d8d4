/*
 * Tests the application state from stored preferences to files on an SSH test server: host lists,
 * history, uploads, paste mode and images that wait after a failure. makeState builds a fixture
 * around the shared server, a fake clipboard and one config path. A test first seeds the fixture's
 * stores, then calls start(), and where it uploads it selects a host and waits for the coroutine.
 * Results are read from the status line, the history, the clipboard and the server's files.
 * Server, home folder and clipboard outlive the single test, so changes to the config or to the
 * clipboard's refusal flag are undone by the test that makes them.
 */
#include "FakePasteboard.h"
#include "ImageInput.h"
#include "ImageSource.h"
#include "IniPreferencesStore.h"
#include "OpenSshOracle.h"
#include "StateFixture.h"
#include "StoredPreferences.h"
#include "TestFiles.h"
#include "TestImages.h"
#include "UniqueName.h"
#include "UploadedStatus.h"

#include <QBuffer>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <vector>

namespace {

// Tests write to and read from the store directly under these keys, so they have to match the ones
// the state uses.
const QString recentKey = QStringLiteral("Ferrywick.recentUploads.v1");
const QString isOnKey = QStringLiteral("Ferrywick.isOn.v1");

// Builds a stored history whose entries lie one second apart, starting a day ago. For a count of
// 100, f0.png is the oldest, f99.png the newest, and an upload made by the test is newer than
// both. Unless shuffled, the list runs from oldest to newest.
QByteArray historyJson(int count, bool shuffled) {
    QList<LastUpload> uploads;
    const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-1);
    for (int i = 0; i < count; ++i)
        uploads.append({QUuid::createUuid(), QStringLiteral("f%1.png").arg(i),
                        QStringLiteral("/r/f%1.png").arg(i), QStringLiteral("h"), base.addSecs(i)});
    if (shuffled) {
        // The fixed seed gives the same disorder on each run, so a failure can be repeated.
        QRandomGenerator random(7);
        std::shuffle(uploads.begin(), uploads.end(), random);
    }
    return LastUpload::listToJson(uploads);
}

// A file that cannot be opened reads as empty, which lets a polling check simply try again.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Test functions run in the order they are declared, and remote files, clipboard text and the home
// folder carry over from one to the next.
class AppStateTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_home;
    SshServer m_server;
    FakePasteboard m_pasteboard;

    QString configPath() const { return m_home.filePath(".ssh/config"); }

    // The state that comes back is not started yet, so a test can still seed preferences, login
    // items or the outbox. Pass false for tests that make no upload; the fixture then gets a null
    // server.
    std::unique_ptr<StateUnderTest> makeState(bool withServer = true) {
        auto fixture =
            std::make_unique<StateUnderTest>(m_pasteboard, withServer ? &m_server : nullptr, configPath());
        return fixture;
    }

    // Changes the host in a copy and assigns the whole, so the other settings stay as they are.
    void selectServer(AppState& state) {
        Settings s = state.settings();
        s.host = m_server.hostAlias();
        state.setSettings(s);
    }

    // The remote name is `name` too: names from the time pattern would collide within one second.
    QString uploadPng(AppState& state, const QByteArray& png, const QString& name) {
        state.setSettingsField("filenamePattern", name);
        // Runs the event loop until the upload has ended. The true lets the input through although
        // paste mode is off.
        QCoro::waitFor(state.uploadPipeline(ImageInput::pngData(png, name), true));
        // This is whatever the state holds as its last upload, not the outcome of this call. A
        // caller that must notice a failure also has to look at the status.
        return state.lastUpload() ? state.lastUpload()->remotePath : QString();
    }

private slots:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        useTemporaryHome(m_home);
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        QDir().mkpath(m_home.filePath(".ssh"));
        QFile config(configPath());
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("Host web2\n    HostName a\nHost web10\nHost Web3\n");
    }

    void firstStartWithNothingStored() {
        auto f = makeState(false);
        f->state->start();
        AppState& s = *f->state;
        QCOMPARE(s.statusText(), QStringLiteral("Ready."));
        QCOMPARE(s.statusKind(), StatusKind::ready);
        QVERIFY(!s.isOn());
        QVERIFY(s.recentUploads().isEmpty());
        QVERIFY(!s.lastUpload());
        QCOMPARE(s.settings(), Settings::defaults());
        // Sorted without regard to case and with digits compared as numbers, so web10 comes after
        // Web3 although the config lists it first.
        QCOMPARE(s.sshHosts(), QStringList({"web2", "Web3", "web10"}));
    }

    // Judged by ssh -G: every host listed from an included file resolves to the HostName of
    // the file it is marked with, and the config's own hosts stay as they were.
    void includedHostsAreListedWithTheirFile() {
        const QString ssh = m_home.filePath(".ssh/");
        const QByteArray ownHosts = "Host web2\n    HostName a\nHost web10\nHost Web3\n";
        // web2 stands here and in the config itself. It has to count as the config's own host, so
        // it is missing from the expected included hosts and has no included file.
        QVERIFY(TestFiles::write(ssh + "config.d/work", "Host db web2\n    HostName work-host\n"));
        QVERIFY(TestFiles::write(ssh + "config.d/tools", "Host tool\n    HostName tools-host\n"));
        QVERIFY(TestFiles::write(configPath(), "Include config.d/*\n" + ownHosts));
        auto f = makeState(false);
        AppState& s = *f->state;
        // Connected before start(), so the counts below are taken relative to a value read later
        // instead of assuming how often start() notifies.
        QSignalSpy changed(&s, &AppState::includedHostsChanged);
        s.start();

        const QList<SSHConfigHosts::IncludedHost> expected{{"db", ssh + "config.d/work"},
                                                           {"tool", ssh + "config.d/tools"}};
        QCOMPARE(s.includedHosts(), expected);
        QCOMPARE(s.sshHosts(), QStringList({"web2", "Web3", "web10"}));
        const QHash<QString, QString> hostNames{{ssh + "config.d/work", "work-host"},
                                                {ssh + "config.d/tools", "tools-host"}};
        for (const SSHConfigHosts::IncludedHost& host : s.includedHosts()) {
            const OpenSshOracle::Resolution resolved = OpenSshOracle::resolve(configPath(), host.alias);
            QVERIFY(resolved.accepted);
            QCOMPARE(OpenSshOracle::option(resolved, "hostname"), hostNames.value(host.file));
        }
        QVERIFY(s.hasHost("db") && s.hasHost("web10"));
        QVERIFY(!s.hasHost("nowhere"));
        // Spaces around the alias are ignored, and the home folder is shortened to ~ for display.
        QCOMPARE(s.includedHostFile(" db "), QStringLiteral("~/.ssh/config.d/work"));
        QCOMPARE(s.includedHostFile("web2"), QString());
        // Reads the same list through the property system, where each host is a map with named
        // values.
        const QVariantMap shown = s.property("includedHosts").toList().value(0).toMap();
        QCOMPARE(shown.value("alias").toString(), QStringLiteral("db"));
        QCOMPARE(shown.value("displayFile").toString(), QStringLiteral("~/.ssh/config.d/work"));
        // Nothing but the files of listed included hosts is ever opened.
        QVERIFY(!s.openIncludedHostFile("web2").ok);
        // Even the right path is refused, because the argument is looked up as an alias.
        QVERIFY(!s.openIncludedHostFile(ssh + "config.d/work").ok);

        QVERIFY(QFile::remove(ssh + "config.d/tools"));
        const qsizetype notified = changed.size();
        s.reloadHosts();
        // With the tools file gone only db remains, the first of the two expected entries.
        QCOMPARE(s.includedHosts(), expected.first(1));
        QCOMPARE(changed.size(), notified + 1);
        // A reload that finds the same hosts must not notify again.
        s.reloadHosts();
        QCOMPARE(changed.size(), notified + 1);

        // Puts back the config that initTestCase wrote, because the tests that follow read the
        // same file.
        QVERIFY(QDir(ssh + "config.d").removeRecursively());
        QVERIFY(TestFiles::write(configPath(), ownHosts));
    }

    void storedHistoryLoads_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("expected");
        // 150 is more than the 100 entries an upload trims the history to. Loading keeps them all
        // and only puts them in order.
        QTest::addRow("150 shuffled") << historyJson(150, true) << 150;
        QByteArray textDate = historyJson(3, false);
        // Turns "date":N into "date":"x","old":N, which is still valid JSON but has a date of the
        // wrong type.
        textDate.replace("\"date\":", "\"date\":\"x\",\"old\":");
        QTest::addRow("date as text") << textDate << 0;
        QTest::addRow("not JSON") << QByteArray("[{") << 0;
    }

    void storedHistoryLoads() {
        QFETCH(QByteArray, stored);
        QFETCH(int, expected);
        auto f = makeState(false);
        f->preferences.setData(recentKey, stored);
        f->state->start();
        const auto& uploads = f->state->recentUploads();
        QCOMPARE(uploads.size(), expected);
        // Newest first; equal dates are allowed. With an empty history the loop does not run.
        for (int i = 1; i < uploads.size(); ++i)
            QVERIFY(uploads[i - 1].date >= uploads[i].date);
        if (expected > 0)
            QCOMPARE(f->state->lastUpload(), std::optional(uploads.first()));
    }

    // The store the program uses, on a file an earlier version wrote: a restart keeps the
    // settings, the history and paste mode.
    void restartKeepsEverythingOnDisk() {
        const QString path = m_home.filePath("restart/Ferrywick.conf");
        QDir().mkpath(m_home.filePath("restart"));
        QVERIFY(QFile::copy(StoredPreferences::filePath(), path));
        // QFile::copy also copies the permissions, and the store has to be able to write even if
        // the source is read-only.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        auto disk = std::make_unique<IniPreferencesStore>(path);
        auto f = makeState();
        f->store = disk.get();
        // start() brings launchAtLogin in line with this flag. Left off, it could change the
        // settings that are compared as a whole below.
        f->loginItems.enabled = true;
        // makeState has already built a state around the fixture's own preferences. This builds it
        // again, now on the store set above.
        f->create(m_pasteboard, &m_server, configPath());
        f->state->start();
        QCOMPARE(f->state->settings(), StoredPreferences::settings());
        QCOMPARE(f->state->recentUploads(), StoredPreferences::history());
        QCOMPARE(f->state->lastUpload(), std::optional(StoredPreferences::history().first()));

        // The test server in place of the stored host; no cleanup job on its account.
        Settings s = f->state->settings();
        s.host = m_server.hostAlias();
        s.username.clear();
        s.port.reset();
        s.cleanupDays = 0;
        f->state->setSettings(s);
        const QString remote = uploadPng(*f->state, pngBytes(Qt::darkCyan), "restart.png");
        QVERIFY(!remote.isEmpty());
        f->state->setOn(true);
        QTRY_VERIFY_WITH_TIMEOUT(f->state->isOn(), 30000);
        const Settings settings = f->state->settings();
        const QList<LastUpload> history = f->state->recentUploads();
        // Three entries came from the stored file, the fourth is the upload just made.
        QCOMPARE(history.size(), 4);
        // Written on its own a moment after the upload, not only when the state goes.
        QTRY_VERIFY(readAll(path).contains(remote.toUtf8()));

        // The state has to go before the next line destroys the store it uses. The new store
        // starts without anything held in memory, so what the next state finds must come from the
        // file.
        f->state.reset();
        disk = std::make_unique<IniPreferencesStore>(path);
        f->store = disk.get();
        f->create(m_pasteboard, &m_server, configPath());
        f->state->start();
        QCOMPARE(f->state->settings(), settings);
        QCOMPARE(f->state->recentUploads(), history);
        QCOMPARE(f->state->lastUpload(), std::optional(history.first()));
        QVERIFY(f->state->isConnecting()); // paste mode comes back on by itself
        QTRY_VERIFY_WITH_TIMEOUT(f->state->isOn(), 30000);
        // Left on: turning off would close the shared connection while the next test uses it.
    }

    void launchAtLoginAlignedAtStart() {
        auto f = makeState(false);
        Settings s = Settings::defaults();
        s.launchAtLogin = true;
        s.save(f->preferences);
        f->loginItems.enabled = false; // removed in the desktop's settings meanwhile
        f->state->start();
        QVERIFY(!f->state->settings().launchAtLogin);
        QVERIFY(!Settings::load(f->preferences).launchAtLogin);
        // The desktop's answer wins over the stored wish. A call to setEnabled here would put back
        // the entry that was removed.
        QCOMPARE(f->loginItems.setEnabledCalls, 0);
    }

    void restoredPasteModeWithoutHost() {
        auto f = makeState(false);
        f->preferences.setBoolean(isOnKey, true);
        // Turning paste mode back on needs a host, and none is stored, so start() ends with the
        // error instead of the usual ready line.
        f->state->start();
        QVERIFY(!f->state->isOn());
        QCOMPARE(f->state->statusText(), QStringLiteral("Pick an SSH host first."));
        QCOMPARE(f->state->statusKind(), StatusKind::error);
    }

    void settingsAssignmentRules() {
        auto f = makeState(false);
        f->state->start();
        QSignalSpy changed(f->state.get(), &AppState::settingsChanged);
        // Empties the store so that the key found below can only come from the assignment that
        // follows.
        f->preferences.values.clear();
        f->state->setSettings(f->state->settings()); // equal: no notification, still saved
        QCOMPARE(changed.count(), 0);
        QVERIFY(f->preferences.data(Settings::storageKey));
        // Paste mode is off already, yet the choice is still stored and reported.
        f->state->setOn(false);
        QCOMPARE(f->preferences.boolean(isOnKey), std::optional(false));
        QCOMPARE(f->state->statusText(), QStringLiteral("Paused."));
    }

    void uploadThroughPipeline() {
        auto f = makeState();
        f->state->start();
        selectServer(*f->state);
        const QByteArray png = pngBytes(Qt::red);
        QSignalSpy pulse(f->state.get(), &AppState::transferPulseIDChanged);
        const QString remote = uploadPng(*f->state, png, "red.png");
        QVERIFY(!remote.isEmpty());
        QCOMPARE(f->state->statusText(), QStringLiteral("Uploaded and copied remote path."));
        QCOMPARE(f->state->statusKind(), StatusKind::success);
        QCOMPARE(m_pasteboard.text, remote);
        QCOMPARE(f->state->recentUploads().size(), 1);
        QCOMPARE(f->state->recentUploads().first().remotePath, remote);
        QCOMPARE(f->state->recentUploads().first().host, m_server.hostAlias());
        QCOMPARE(f->state->transferPulseID(), 1);
        QCOMPARE(pulse.count(), 1);
        // Reads the file back from the server to compare its bytes. The path passes through the
        // remote shell, so it has to be quoted.
        auto result = m_server.runRemote("cat " + SSHUploader::shellQuote(remote));
        QCOMPARE(result.standardOutput, png);

        // Without copying the path, the clipboard keeps what it had.
        Settings s = f->state->settings();
        s.autoCopyPath = false;
        f->state->setSettings(s);
        // Replaces the first upload's path, so that an untouched clipboard can be told from one
        // written again.
        m_pasteboard.copyText("mine");
        uploadPng(*f->state, pngBytes(Qt::green), "green.png");
        QCOMPARE(f->state->statusText(), QStringLiteral("Uploaded."));
        QCOMPARE(m_pasteboard.text, QStringLiteral("mine"));
        QCOMPARE(f->state->recentUploads().size(), 2);

        // A clipboard that does not take the path: the upload counts, the claim does not.
        s.autoCopyPath = true;
        f->state->setSettings(s);
        m_pasteboard.refusesWrites = true;
        const QString refused = uploadPng(*f->state, pngBytes(Qt::blue), "blue.png");
        // Reset before the checks: a failing QCOMPARE leaves the function at once, and the shared
        // clipboard would go on refusing in later tests.
        m_pasteboard.refusesWrites = false;
        QCOMPARE(f->state->statusText(), QStringLiteral("Uploaded. Copy the path from the window."));
        QCOMPARE(f->state->statusKind(), StatusKind::success);
        QCOMPARE(m_pasteboard.text, QStringLiteral("mine"));
        QVERIFY(f->state->lastUpload());
        // The path the clipboard did not take is still kept as the last upload, from where it can
        // be copied again.
        QCOMPARE(f->state->lastUpload()->remotePath, refused);
    }

    // A single file is not counted in the sentence, several are. The part about skipped folders
    // comes last and is left out at zero.
    void uploadedStatus_data() {
        QTest::addColumn<int>("files");
        QTest::addColumn<UploadedStatus::PathCopy>("copy");
        QTest::addColumn<int>("folders");
        QTest::addColumn<QString>("sentence");
        using enum UploadedStatus::PathCopy;
        QTest::addRow("one copied") << 1 << copied << 0 << "Uploaded and copied remote path.";
        QTest::addRow("one refused") << 1 << refused << 0 << "Uploaded. Copy the path from the window.";
        QTest::addRow("one not wanted") << 1 << notWanted << 0 << "Uploaded.";
        QTest::addRow("three copied") << 3 << copied << 0 << "Uploaded 3 files and copied their paths.";
        QTest::addRow("three refused, a folder")
            << 3 << refused << 1 << "Uploaded 3 files. Copy the paths from the window. Skipped 1 folder.";
        QTest::addRow("two not wanted, two folders")
            << 2 << notWanted << 2 << "Uploaded 2 files. Skipped 2 folders.";
    }
    void uploadedStatus() {
        QFETCH(int, files);
        QFETCH(UploadedStatus::PathCopy, copy);
        QFETCH(int, folders);
        QFETCH(QString, sentence);
        QCOMPARE(UploadedStatus::sentence(files, copy, folders), sentence);
    }

    void pipelineIgnoresWatcherInputWhileOff() {
        auto f = makeState();
        f->state->start();
        selectServer(*f->state);
        const QString before = f->state->statusText();
        // The false marks input that nobody asked for directly, as from the clipboard watcher.
        // Paste mode was never turned on here, so the input is dropped without a word in the
        // status line.
        QCoro::waitFor(f->state->uploadPipeline(ImageInput::pngData(pngBytes(Qt::blue), "b.png"), false));
        QCOMPARE(f->state->statusText(), before);
        QVERIFY(f->state->recentUploads().isEmpty());
    }

    void transportFailureChangesNothing() {
        auto f = makeState();
        f->state->start();
        Settings s = f->state->settings();
        s.host = m_server.unauthorizedHostAlias();
        f->state->setSettings(s);
        m_pasteboard.copyText("kept");
        uploadPng(*f->state, pngBytes(Qt::yellow), "y.png");
        QCOMPARE(f->state->statusKind(), StatusKind::error);
        SSHUploader probe(m_server.sshWrapper(), m_server.scpWrapper());
        // The expected text is not written out. A separate uploader meets the same refusal, and
        // the pipeline has to show exactly the message that its connection test gives.
        QCOMPARE(f->state->statusText(), QCoro::waitFor(probe.testConnection(s)).message);
        QVERIFY(f->state->recentUploads().isEmpty());
        QVERIFY(!f->state->lastUpload());
        QCOMPARE(m_pasteboard.text, QStringLiteral("kept"));
    }

    void historyKeepsOneEntryPerPathAndAtMost100() {
        auto f = makeState();
        // The history starts full, with f0.png to f99.png. The first upload makes 101 and pushes
        // out f0.png, the second pushes out f1.png, so f2.png is the oldest left.
        f->preferences.setData(recentKey, historyJson(100, false));
        f->state->start();
        selectServer(*f->state);
        const QByteArray png = pngBytes(Qt::cyan);
        const QString first = uploadPng(*f->state, png, "same.png");
        QCOMPARE(f->state->recentUploads().size(), 100);
        QCOMPARE(f->state->recentUploads().last().localName, QStringLiteral("f1.png")); // f0 dropped
        // The same name again is a second upload of its own, not a replacement of the first.
        const QString second = uploadPng(*f->state, png, "same.png");
        // chopped(4) takes off ".png", so a path ending in same.png becomes one ending in
        // same-2.png.
        QCOMPARE(second, first.chopped(4) + "-2.png");
        QCOMPARE(f->state->recentUploads().size(), 100);
        QCOMPARE(f->state->recentUploads().first().remotePath, second);
        QCOMPARE(f->state->recentUploads().at(1).remotePath, first);
        QCOMPARE(f->state->recentUploads().last().localName, QStringLiteral("f2.png"));
        // The limit has to hold for the stored list too, not only for the one in memory.
        QCOMPARE(LastUpload::listFromJson(*f->preferences.data(recentKey))->size(), 100);
        QCOMPARE(m_server.runRemote("cat " + SSHUploader::shellQuote(first)).standardOutput, png);
        QCOMPARE(m_server.runRemote("cat " + SSHUploader::shellQuote(second)).standardOutput, png);
    }

    void firstSuccessOncePerHostAcrossRestart() {
        auto f = makeState();
        f->state->start();
        selectServer(*f->state);
        QSignalSpy cue(f->state.get(), &AppState::showFirstSuccessChanged);
        uploadPng(*f->state, pngBytes(Qt::magenta), "m.png");
        QVERIFY(f->state->showFirstSuccess());
        QVERIFY(cue.wait(5000)); // the cue ends by itself
        QVERIFY(!f->state->showFirstSuccess());

        // Stands for a restart: a new state on the same preferences, which must remember that this
        // host has had its first success.
        f->create(m_pasteboard, &m_server, configPath());
        f->state->start();
        // The first spy watched the state that create() replaced, so a new one is needed.
        QSignalSpy again(f->state.get(), &AppState::showFirstSuccessChanged);
        uploadPng(*f->state, pngBytes(Qt::darkRed), "d.png");
        QCOMPARE(again.count(), 0);
    }

    // However long an upload takes, the pulse ends only once 1.2 s have passed since the
    // newest finished upload; so it is never cut short while a second upload lands inside it.
    void pulseLastsUntilAfterTheNewestUpload() {
        auto f = makeState();
        f->state->start();
        selectServer(*f->state);
        // One clock times both lists, so their values can be subtracted from each other.
        QElapsedTimer clock;
        clock.start();
        QList<qint64> finished;
        QList<qint64> pulseEnds;
        // The pulse ID changes once per finished upload, so this notes when each one ended.
        connect(f->state.get(), &AppState::transferPulseIDChanged, this,
                [&] { finished.append(clock.elapsed()); });
        // The signal also fires when a pulse begins; only the ends are noted.
        connect(f->state.get(), &AppState::menuBarPulsingChanged, this, [&] {
            if (!f->state->menuBarPulsing())
                pulseEnds.append(clock.elapsed());
        });

        // The second upload must finish inside the first pulse for this to show anything; on a
        // slow machine it may not, and the pair is tried again.
        bool landedInside = false;
        for (int attempt = 0; attempt < 5 && !landedInside; ++attempt) {
            finished.clear();
            pulseEnds.clear();
            uploadPng(*f->state, pngBytes(QColor(0, 100, attempt)), "p1.png");
            QVERIFY(f->state->menuBarPulsing());
            // The second upload starts into the first pulse, so a pulse that followed the first
            // upload alone would end less than 0.9 s after the second one finished.
            QTest::qWait(300);
            uploadPng(*f->state, pngBytes(QColor(0, 0, 100 + attempt)), "p2.png");
            QVERIFY(f->state->menuBarPulsing());
            // Still empty means that no pulse ended before the second upload finished. An end
            // noted here belongs to the first pulse, and the pair proves nothing.
            landedInside = pulseEnds.isEmpty();
            // Waits for quiet in a failed attempt too, so that the next one does not start inside
            // an old pulse.
            QTRY_VERIFY_WITH_TIMEOUT(!f->state->menuBarPulsing(), 5000);
        }
        QVERIFY2(landedInside, "no second upload finished inside the first one's pulse");

        // Both lists are cleared for each attempt, so they hold the last pair only: two uploads
        // and the one pulse they share.
        QCOMPARE(finished.size(), 2);
        QCOMPARE(pulseEnds.size(), 1);
        // The gap should be about 1200 ms. A pulse timed from the first upload would leave less
        // than 1200 - 300 = 900 ms, so a limit of 1000 tells the two apart and leaves room for
        // timer slack.
        QVERIFY2(pulseEnds.first() - finished.last() >= 1000,
                 qPrintable(QStringLiteral("the pulse ended %1 ms after the newest upload")
                                .arg(pulseEnds.first() - finished.last())));
    }

    void sameLocalFileInFlightIsDroppedSilently() {
        auto f = makeState();
        f->state->start();
        selectServer(*f->state);
        const QString file = m_home.filePath("once.txt");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("once");
        out.close();
        // The coroutine runs up to its first suspension within this call, so the status already
        // shows the upload before anything waits for it.
        auto first = f->state->uploadPipeline(ImageInput::rawFile(file), true);
        const QString uploading = f->state->statusText();
        QVERIFY(uploading.startsWith("Uploading "));
        auto second = f->state->uploadPipeline(ImageInput::rawFile(file), true);
        QVERIFY(second.isReady()); // returned at once, status untouched
        QCOMPARE(f->state->statusText(), uploading);
        QCoro::waitFor(first);
        // One pulse for two calls shows that the second one uploaded nothing.
        QCOMPARE(f->state->transferPulseID(), 1);
        // Once finished, the same file can go again.
        QCoro::waitFor(f->state->uploadPipeline(ImageInput::rawFile(file), true));
        QCOMPARE(f->state->transferPulseID(), 2);
    }

    // The number goes in front of the last dot, starts at 2 and rises until the name is free.
    void numberedNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("expected");
        QTest::addRow("free") << "shot.png" << QStringList{"other.png"} << "shot.png";
        QTest::addRow("taken") << "shot.png" << QStringList{"shot.png"} << "shot-2.png";
        QTest::addRow("two taken") << "shot.png" << QStringList{"shot.png", "shot-2.png"} << "shot-3.png";
        QTest::addRow("no extension") << "notes" << QStringList{"notes"} << "notes-2";
        // A leading dot belongs to the name and starts no extension, so the result is .env-2 and
        // not -2.env.
        QTest::addRow("hidden") << ".env" << QStringList{".env"} << ".env-2";
        QTest::addRow("last dot only") << "a.tar.gz" << QStringList{"a.tar.gz"} << "a.tar-2.gz";
        // Nothing follows the dot, so there is no extension and the number goes to the very end.
        QTest::addRow("trailing dot") << "a." << QStringList{"a."} << "a.-2";
    }

    void numberedNames() {
        QFETCH(QString, name);
        QFETCH(QStringList, taken);
        QFETCH(QString, expected);
        // pick() learns which names are taken only through this callback, so the rule can be
        // tested without a server.
        QCOMPARE(UniqueName::pick(name, [&](const QString& n) { return taken.contains(n); }), expected);
    }

    // Uploads in flight at the same time with one wanted name each get their own file, and
    // each clipboard image its own local file, which is gone once it has arrived.
    void simultaneousUploadsOfOneNameAllArrive() {
        auto f = makeState();
        f->state->start();
        selectServer(*f->state);
        const QList<QByteArray> images{pngBytes(Qt::red, 5), pngBytes(Qt::green, 5), pngBytes(Qt::blue, 5)};
        // A task can be moved but not copied, which std::vector accepts.
        std::vector<QCoro::Task<UploadOutcome>> tasks;
        // Every upload is started before the first one is waited for. Waiting inside this loop
        // would run them one after another.
        for (const QByteArray& png : images)
            tasks.push_back(f->state->uploadPipeline(ImageInput::pngData(png, "clip.png"), true));
        QStringList paths;
        for (auto& task : tasks) {
            const UploadOutcome outcome = QCoro::waitFor(task);
            QCOMPARE(outcome.kind, UploadOutcome::Kind::uploaded);
            paths << outcome.remotePath;
        }
        // A set drops duplicates, so a size of 3 means three different paths.
        QCOMPARE(QSet<QString>(paths.begin(), paths.end()).size(), 3);
        // Which one resumes first is up to the scheduler; one of them keeps the name as asked.
        QCOMPARE(std::count_if(paths.begin(), paths.end(),
                               [](const QString& p) { return p.endsWith("/clip.png"); }),
                 1);
        // The tasks were awaited in the order they were started, so paths[i] belongs to images[i]
        // whichever finished first. Comparing the bytes shows that no upload overwrote another.
        for (qsizetype i = 0; i < images.size(); ++i)
            QCOMPARE(m_server.runRemote("cat " + SSHUploader::shellQuote(paths[i])).standardOutput,
                     images[i]);
        QCOMPARE(f->state->recentUploads().size(), 3);
        // Their local copies are gone once uploaded.
        const QDir local(ImageSource::temporaryFolder());
        // Goes by content and not by an empty folder: other files may lie here, but none of them
        // may hold one of the three images.
        for (const QString& name : local.entryList(QDir::Files | QDir::Hidden)) {
            QFile kept(local.filePath(name));
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QVERIFY2(!images.contains(kept.readAll()), qPrintable(name));
        }
    }

    // Failed clipboard images move out of the bounded runtime folder into the outbox: the
    // folder's limit never deletes an image that waits, and a restart finds every one.
    void waitingImagesAreNeverPruned() {
        auto f = makeState();
        f->state->start();
        Settings s = f->state->settings();
        s.host = m_server.unauthorizedHostAlias();
        f->state->setSettings(s);
        // The red value changes with i, so the 53 images differ although they share one name.
        for (int i = 0; i < 53; ++i) {
            const UploadOutcome outcome = QCoro::waitFor(
                f->state->uploadPipeline(ImageInput::pngData(pngBytes(QColor(i, 0, 0), 3), "f.png"), true));
            QCOMPARE(outcome.kind, UploadOutcome::Kind::failed);
        }
        QCOMPARE(QDir(ImageSource::temporaryFolder()).entryList(QDir::Files).size(), 0);
        QCOMPARE(f->state->failedUploadCount(), 53);
        for (const WaitingImage& image : f->state->failedUploads())
            QVERIFY2(QFileInfo::exists(image.localPath), qPrintable(image.localPath));
        const QString outbox = f->outbox.filePath("outbox");
        // The mask covers the read, write and execute bits of the group and of others, so only the
        // owner may enter the outbox.
        QCOMPARE(QFileInfo(outbox).permissions() & 0x0077, QFileDevice::Permissions());

        // A new state on the same outbox folder, so the count below comes from what was stored
        // there.
        f->create(m_pasteboard, &m_server, configPath());
        f->state->start();
        QCOMPARE(f->state->failedUploadCount(), 53);
        QCOMPARE(f->state->failedUploads().first().displayName, QStringLiteral("f.png"));
        f->state->discardFailedUploads();
        QCOMPARE(f->state->failedUploadCount(), 0);
        // Discarding has to delete the image files as well, not only forget the entries.
        QCOMPARE(QDir(outbox).entryList({"*.png"}, QDir::Files).size(), 0);
    }

    // An alias that now reaches another server or account keeps its images: they go only
    // where they were meant to.
    void waitingImageForAnotherServerStays() {
        auto f = makeState();
        QTemporaryDir local;
        QFile png(local.filePath("old.png"));
        QVERIFY(png.open(QIODevice::WriteOnly));
        png.write(pngBytes(Qt::gray, 3));
        png.close();
        {
            // Lives only in this block, so it is gone before start() loads the same folder.
            Outbox outbox(f->outbox.filePath("outbox"));
            WaitingImage image;
            image.id = QUuid::createUuid();
            image.localPath = png.fileName();
            image.owned = true;
            image.displayName = image.filename = QStringLiteral("old.png");
            image.host = m_server.hostAlias();
            // The alias is the test server's, but the target noted with the image is a different
            // account and machine. This mismatch is what must hold the image back.
            image.resolvedTarget = QStringLiteral("someone@192.0.2.1:22");
            image.remoteDir = Settings::defaultRemoteDir;
            // add() gives back something that tests true when it fails.
            QVERIFY(!outbox.add(image));
        }
        f->state->start();
        selectServer(*f->state);
        QCOMPARE(f->state->failedUploadCount(), 1);
        // The server could be reached, so an empty result together with an unchanged count means
        // the image was neither sent nor dropped.
        QVERIFY(QCoro::waitFor(f->state->retryFailedUploadsNow()).isEmpty());
        QCOMPARE(f->state->failedUploadCount(), 1);
        QVERIFY(f->state->recentUploads().isEmpty());
        QVERIFY2(f->state->statusText().contains(QStringLiteral("as it was before its entry changed")),
                 qPrintable(f->state->statusText()));
    }

    // The window shows every outcome it asked for; a success with nothing to say (the SSH
    // config opened in the editor) leaves the status line, and a Retry beside it, as they were.
    void emptySuccessKeepsTheStatusLine() {
        auto f = makeState(false);
        f->state->start();
        f->state->setStatus(QStringLiteral("SSH connection timed out."), StatusKind::error);
        // An empty text with the success flag must not clear the error above. The second call
        // below has a text, so it does replace the line.
        f->state->showOutcome(QString(), true);
        QCOMPARE(f->state->statusText(), QStringLiteral("SSH connection timed out."));
        QCOMPARE(f->state->statusKind(), StatusKind::error);
        f->state->showOutcome(QStringLiteral("Could not open the file."), false);
        QCOMPARE(f->state->statusText(), QStringLiteral("Could not open the file."));
    }

    void copyAgain() {
        auto f = makeState(false);
        f->state->start();
        f->state->copyLastRemotePath();
        QCOMPARE(f->state->statusText(), QStringLiteral("No upload yet."));
        QCOMPARE(f->state->statusKind(), StatusKind::error);
        // Takes the path as given; it needs no matching entry in the history, which is empty here.
        f->state->copyRemotePath("/srv/x.png");
        QCOMPARE(m_pasteboard.text, QStringLiteral("/srv/x.png"));
        QCOMPARE(f->state->statusText(), QStringLiteral("Copied remote path."));
        m_pasteboard.refusesWrites = true;
        f->state->copyRemotePath("/srv/y.png");
        // Set back before the checks, so that a failing one does not leave the shared clipboard
        // refusing.
        m_pasteboard.refusesWrites = false;
        // The refused copy leaves the earlier path in place and is reported as an error, unlike an
        // upload whose path is refused, which still counts as a success.
        QCOMPARE(m_pasteboard.text, QStringLiteral("/srv/x.png"));
        QCOMPARE(f->state->statusKind(), StatusKind::error);
    }
};

// Runs on QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(AppStateTest)
#include "AppStateTest.moc"
