/*
 * Drives AppState through paste mode, drops, retries and host edits against an SSH server, with a
 * FakePasteboard as clipboard. Server and pasteboard last for the whole class, while init() builds
 * a new StateUnderTest for each test and cleanup() takes it down. Work is asynchronous: a test
 * starts it, lets the event loop run in a QTRY macro or QCoro::waitFor, then checks status,
 * history, preferences and the files read back through runRemote(). A test that starts a server of
 * its own puts the state back on m_server before that server leaves scope.
 */
#include "ChildProcesses.h"
#include "FakePasteboard.h"
#include "ImageInput.h"
#include "ImageSource.h"
#include "StateFixture.h"
#include "TestImages.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The stored keys are spelled out here and not taken from the program, so a changed key, which
// would leave users' saved state unread, fails these tests.
const QString isOnKey = QStringLiteral("Ferrywick.isOn.v1");
const QString historyKey = QStringLiteral("Ferrywick.recentUploads.v1");
// The status once the connection test has passed. switchingHostsWhileOn() waits for this text,
// because isOn() is already true there and can't show that the new test has ended.
const QString onMessage = QStringLiteral("On. Copy a screenshot, then paste the remote path.");

} // namespace

class PasteModeTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_home;
    SshServer m_server;
    // Shared by all tests and not cleared between them, so a test that expects the clipboard to
    // stay untouched first puts a known text there.
    FakePasteboard m_pasteboard;
    // Declared last, so it is destroyed first: the state refers to the pasteboard and the server,
    // which must outlive it.
    std::unique_ptr<StateUnderTest> m_f;

    // The config file the state edits and reads hosts from. init() removes it, so a test that
    // needs entries there writes its own.
    QString configPath() const { return m_home.filePath(".ssh/config"); }
    AppState& state() { return *m_f->state; }

    // Returns when the connection test has ended, whether it passed or not, so callers check
    // isOn() themselves. A timeout in the QTRY macro returns from this helper only, and the
    // caller's next lines still run.
    void turnOnFor(const QString& host) {
        Settings s = state().settings();
        s.host = host;
        state().setSettings(s);
        state().setOn(true);
        QTRY_VERIFY_WITH_TIMEOUT(!state().isConnecting(), 30000);
    }

    // The name may contain folders, which are created: "a/image.png" ends up as drops/a/image.png
    // under the temporary home. The file closes on return, so its content is complete before the
    // path is dropped.
    QString writeFile(const QString& name, const QByteArray& content) {
        const QString path = m_home.filePath("drops/" + name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return path;
    }

private slots:
    void initTestCase() {
        useTemporaryHome(m_home);
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        QDir().mkpath(m_home.filePath(".ssh"));
    }

    // The old config goes before the state is built, so start() finds no host entries from an
    // earlier test. The remote folder is set after start(), on top of the settings the state has
    // by then.
    void init() {
        QFile::remove(configPath());
        m_f = std::make_unique<StateUnderTest>(m_pasteboard, &m_server, configPath());
        state().start();
        // Each test its own remote folder: files of an earlier test are never replaced, and
        // would give the same names a number.
        Settings s = state().settings();
        // For the row "three" of droppedFiles() this gives ~/t/droppedFiles-three. Rows such as
        // "two and a folder" put spaces into the remote folder, so those uploads also depend on
        // correct quoting.
        s.remoteDir = QStringLiteral("~/t/") + QTest::currentTestFunction();
        // The tag is null for a test without data rows, so it can only be appended after this
        // check.
        if (QTest::currentDataTag())
            s.remoteDir += QStringLiteral("-") + QTest::currentDataTag();
        state().setSettings(s);
    }

    void cleanup() {
        // Let connection tests still in flight end before the state goes.
        QTRY_VERIFY_WITH_TIMEOUT(!state().isConnecting() && !state().isTestingConnection(), 30000);
        // Each test has its own state and uploader: a shared connection or kept session still
        // being closed by this one would otherwise cut off the next test's first command.
        m_f.reset();
        // Asked again and again with the event loop running, because the processes end on their
        // own some time after the state has gone.
        QTRY_VERIFY_WITH_TIMEOUT(
            childProcessesSettled({QStringLiteral("ssh"), QStringLiteral("scp"), QStringLiteral("sftp")}),
            30000);
    }

    void turnOnWithoutHost() {
        // The refusal is immediate: the checks below run without the event loop, so no connection
        // attempt may have begun by then.
        state().setOn(true);
        QCOMPARE(state().statusText(), QStringLiteral("Pick an SSH host first."));
        QCOMPARE(state().statusKind(), StatusKind::error);
        QVERIFY(!state().isConnecting());
    }

    // Clipboard watching and path copying are forced on; the screenshot folder stays as the
    // user set it, at a restart as well.
    void turnOnForcesWatchSettingsAndConnects_data() {
        QTest::addColumn<bool>("screenshots");
        QTest::addRow("screenshot folder on") << true;
        QTest::addRow("screenshot folder off") << false;
    }

    // Follows one switch-on through its stages: what is set at once, what waits for the connection
    // test, and what a restart brings back. The watched folder is the marker: empty before the
    // test passes, the chosen folder afterwards if screenshots are on, and empty again after
    // switching off.
    void turnOnForcesWatchSettingsAndConnects() {
        QFETCH(bool, screenshots);
        const QString folder = m_home.filePath("watched");
        Settings s = state().settings();
        // The spaces around the alias must be gone by the time it is used: the status below is
        // expected to name the bare alias.
        s.host = " " + m_server.hostAlias() + " ";
        s.monitorScreenshots = screenshots;
        s.screenshotFolder = folder;
        s.monitorClipboard = false;
        s.autoCopyPath = false;
        state().setSettings(s);
        state().setOn(true);
        // No event loop has run since setOn(true), so these checks see the state before ssh can
        // have answered.
        QVERIFY(state().isConnecting());
        QCOMPARE(state().connectionPhase(), ConnectionPhase::connecting);
        QCOMPARE(state().statusText(), "Connecting to " + m_server.hostAlias() + "...");
        // Read from the store and not from the state: the forced settings must be saved at the
        // start of connecting, before its result is known.
        const Settings stored = Settings::load(m_f->preferences);
        QVERIFY(stored.monitorClipboard && stored.autoCopyPath);
        QCOMPARE(stored.monitorScreenshots, screenshots);
        QCOMPARE(state().watchedFolder(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(state().isOn(), 30000);
        QCOMPARE(state().statusText(), onMessage);
        QCOMPARE(state().testResult(), Outcome::success("Connection OK."));
        // std::optional(true) also rules out a flag that was never written, which would read as an
        // empty optional.
        QCOMPARE(m_f->preferences.boolean(isOnKey), std::optional(true));
        QCOMPARE(state().watchedFolder(), screenshots ? folder : QString());

        // A restart brings paste mode back through a new test, with the same watches.
        m_f->create(m_pasteboard, &m_server, configPath());
        // create() gives a new state on the same preferences. The stored flag makes start()
        // connect again with no call to setOn(), but isOn() becomes true only after the new test
        // has passed.
        state().start();
        QVERIFY(state().isConnecting());
        QTRY_VERIFY_WITH_TIMEOUT(state().isOn(), 30000);
        QCOMPARE(state().settings().monitorScreenshots, screenshots);
        QCOMPARE(state().watchedFolder(), screenshots ? folder : QString());
        state().setOn(false);
        QCOMPARE(state().watchedFolder(), QString());
    }

    void turnOnForUnreachableHost() {
        // Connecting to this alias is expected to fail, so turnOnFor() comes back with paste mode
        // off and the reason both in the test result and in the status line.
        turnOnFor(m_server.unauthorizedHostAlias());
        QVERIFY(!state().isOn());
        QCOMPARE(state().statusKind(), StatusKind::error);
        QVERIFY(!state().testResult().ok);
        QCOMPARE(state().statusText(), state().testResult().message);
        // The flag is stored as false after the failure, so a restart does not try this host again
        // by itself.
        QCOMPARE(m_f->preferences.boolean(isOnKey), std::optional(false));
    }

    void switchingHostsWhileOn() {
        turnOnFor(m_server.hostAlias());
        QVERIFY(state().isOn());
        // Choosing the host that is already selected still runs a new connection test. Paste mode
        // stays on while it runs, which is why isOn() and isConnecting() hold together here.
        state().selectHost(m_server.hostAlias());
        QCOMPARE(state().statusText(), "Switching to " + m_server.hostAlias() + "...");
        QVERIFY(state().isOn() && state().isConnecting());
        QTRY_COMPARE_WITH_TIMEOUT(state().statusText(), onMessage, 30000);
        QCOMPARE(state().readiness(m_server.hostAlias()).kind, ReadinessStatus::Kind::ready);

        // A failed test after a switch turns paste mode off altogether; it does not fall back to
        // the host that worked before. The readiness entry keeps the same sentence as the status
        // line.
        state().selectHost(m_server.unauthorizedHostAlias());
        QTRY_VERIFY_WITH_TIMEOUT(!state().isConnecting(), 30000);
        QVERIFY(!state().isOn());
        QCOMPARE(state().statusKind(), StatusKind::error);
        QCOMPARE(state().readiness(m_server.unauthorizedHostAlias()),
                 ReadinessStatus::failed(state().statusText()));
        QCOMPARE(m_f->preferences.boolean(isOnKey), std::optional(false));
    }

    void selectingWhileOff() {
        // With paste mode off, choosing a host still checks it in the background. The check shows
        // only in readiness(), which goes from checking to ready, while the status line reads the
        // same before and after.
        state().selectHost(m_server.hostAlias());
        QCOMPARE(state().statusText(), "Ready for " + m_server.hostAlias() + ".");
        QCOMPARE(state().statusKind(), StatusKind::ready);
        QCOMPARE(state().readiness(m_server.hostAlias()).kind, ReadinessStatus::Kind::checking);
        QTRY_COMPARE_WITH_TIMEOUT(state().readiness(m_server.hostAlias()).kind, ReadinessStatus::Kind::ready,
                                  30000);
        QCOMPARE(state().statusText(), "Ready for " + m_server.hostAlias() + ".");

        // The same sentence as in turnOnWithoutHost(), but with kind ready: clearing the choice is
        // no failed action.
        state().selectHost(QString());
        QCOMPARE(state().statusText(), QStringLiteral("Pick an SSH host first."));
        QCOMPARE(state().statusKind(), StatusKind::ready);
    }

    void cancelWhileConnectingStaysOff() {
        Settings s = state().settings();
        s.host = m_server.hostAlias();
        state().setSettings(s);
        // Empties the record of ssh calls, so that the wait for a call further down can only be
        // met by the connection test started here.
        m_server.clearInvocations();
        state().setOn(true);
        QVERIFY(state().isConnecting());
        state().setOn(false);
        QCOMPARE(state().statusText(), QStringLiteral("Paused."));
        QVERIFY(!state().isConnecting());
        // The test that was running ends without turning paste mode on. It announces
        // nothing, so wait for its ssh (and the closing of the shared connection) to end.
        QSignalSpy isOn(&state(), &AppState::isOnChanged);
        // First wait for ssh to have been called, then for it to end. With the second wait alone,
        // the check could pass before the process was even started, and a late result would go
        // unnoticed.
        QTRY_VERIFY(!m_server.invocations().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(
            childProcessesSettled({QStringLiteral("ssh"), QStringLiteral("scp"), QStringLiteral("sftp")}),
            30000);
        // The spy was set up after setOn(false), so a count of 0 means the late result never
        // touched the flag, not even for a moment.
        QCOMPARE(isOn.count(), 0);
        QVERIFY(!state().isOn());
    }

    void testFromSettingsPage() {
        // Without a host the test ends with an error. The flag is waited for even so, which makes
        // the check independent of whether the refusal comes at once or later.
        state().testConnection();
        QTRY_VERIFY_WITH_TIMEOUT(!state().isTestingConnection(), 30000);
        QCOMPARE(state().statusKind(), StatusKind::error); // no host selected

        state().selectHost(m_server.hostAlias());
        state().testConnection();
        QVERIFY(state().isTestingConnection());
        // While a test runs the result is a failure with the text "Testing...", so code that only
        // looks at ok never takes an unfinished test for a passed one.
        QCOMPARE(state().testResult(), Outcome::failure("Testing..."));
        QCOMPARE(state().statusText(), QStringLiteral("Testing SSH connection..."));
        QTRY_VERIFY_WITH_TIMEOUT(!state().isTestingConnection(), 30000);
        QCOMPARE(state().statusText(), QStringLiteral("Connection OK."));
        QCOMPARE(state().statusKind(), StatusKind::success);
    }

    void imageCopiedBetweenKeystrokesIsUploaded() {
        turnOnFor(m_server.hostAlias());
        QVERIFY(state().isOn());
        const QByteArray png = pngBytes(Qt::red, 4);
        // The copy is announced, then a settings field changes before the watcher looks.
        m_pasteboard.copyPng(png);
        // No event loop runs between the copy and this call, so the settings change lands while
        // the copy is still waiting to be looked at. It must neither lose the copy nor change the
        // status, and the upload is already named by the new pattern.
        state().setSettingsField("filenamePattern", "shot-{HHmmss}");
        QCOMPARE(state().statusText(), onMessage);
        QTRY_COMPARE_WITH_TIMEOUT(state().transferPulseID(), 1, 30000);
        QVERIFY(state().lastUpload()->remotePath.contains("shot-"));
    }

    // Saving settings must not restart the watch in a way that forgets a file already seen. The
    // screenshot is written before two edits to the pattern, and exactly that file has to arrive.
    void screenshotSurvivesSettingsEditDuringItsWait() {
        turnOnFor(m_server.hostAlias());
        QVERIFY(state().isOn());
        const QString folder = m_home.filePath("shots");
        QDir().mkpath(folder);
        state().setSettingsField("screenshotFolder", folder);
        state().setSettingsField("monitorScreenshots", true);
        const QByteArray png = pngBytes(Qt::darkGray, 5);
        QFile shot(folder + "/shot.png");
        QVERIFY(shot.open(QIODevice::WriteOnly));
        shot.write(png);
        shot.close();
        // Keystrokes in a settings field while the screenshot settles.
        QTest::qWait(200);
        state().setSettingsField("filenamePattern", "s");
        state().setSettingsField("filenamePattern", "sh");
        QTRY_COMPARE_WITH_TIMEOUT(state().transferPulseID(), 1, 30000);
        // The remote path goes through a shell on the server, so it is quoted before cat gets it.
        // Comparing the bytes shows that the whole file was uploaded and not one still being
        // written.
        QCOMPARE(m_server.runRemote("cat " + SSHUploader::shellQuote(state().lastUpload()->remotePath))
                     .standardOutput,
                 png);
        QVERIFY(QFile::exists(folder + "/shot.png")); // the user's file stays where it was
    }

    // Each row gives the files to drop, how many folders go with them, the expected summary and
    // the number of remote paths expected on the clipboard. A count of 0 marks a refused drop, and
    // droppedFiles() then expects an error, no signal and an unchanged clipboard.
    void droppedFiles_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("folders");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("paths");
        QTest::addRow("one") << QStringList{"a.txt"} << 0 << "Uploaded and copied remote path." << 1;
        QTest::addRow("three") << QStringList{"a.txt", "b.txt", "c d.txt"} << 0
                               << "Uploaded 3 files and copied their paths." << 3;
        QTest::addRow("two and a folder")
            << QStringList{"a.txt", "b.txt"} << 1
            << "Uploaded 2 files and copied their paths. Skipped 1 folder." << 2;
        QTest::addRow("two and two folders")
            << QStringList{"a.txt", "b.txt"} << 2
            << "Uploaded 2 files and copied their paths. Skipped 2 folders." << 2;
        QTest::addRow("only a folder")
            << QStringList{} << 1 << "Folders can't be uploaded. Drop files instead." << 0;
    }

    void droppedFiles() {
        QFETCH(QStringList, files);
        QFETCH(int, folders);
        QFETCH(QString, status);
        QFETCH(int, paths);
        state().selectHost(m_server.hostAlias());
        QStringList dropped;
        // Each file contains its own name, so two files swapped on the way would show up in their
        // content.
        for (const QString& name : files)
            dropped << writeFile(name, name.toUtf8());
        for (int i = 0; i < folders; ++i) {
            dropped << m_home.filePath(QStringLiteral("drops/folder%1").arg(i));
            QDir().mkpath(dropped.last());
        }
        m_pasteboard.copyText("before");
        // One word to the user for the whole drop (a notification when they are on).
        QSignalSpy told(&state(), &AppState::uploadsSucceeded);
        state().uploadDroppedFiles(dropped);
        QTRY_COMPARE_WITH_TIMEOUT(state().statusText(), status, 30000);
        // Three files give one signal, not three, and it carries the same text as the status line.
        QCOMPARE(told.count(), paths ? 1 : 0);
        if (paths)
            QCOMPARE(told.first().first().toString(), status);
        QCOMPARE(state().statusKind(), paths ? StatusKind::success : StatusKind::error);
        if (paths) {
            const QStringList copied = m_pasteboard.text.split('\n');
            QCOMPARE(copied.size(), paths);
            for (int i = 0; i < paths; ++i) {
                // The remote name may differ from the local one, as with the space in "c d.txt",
                // so the expected ending comes from the same function the program offers for it.
                // Comparing by index also fixes the order: the copied paths follow the order of
                // the drop.
                QVERIFY(copied[i].endsWith(ImageSource::sanitizedRemoteName(dropped[i])));
                QCOMPARE(m_server.runRemote("cat " + SSHUploader::shellQuote(copied[i])).standardOutput,
                         files[i].toUtf8());
            }
        } else {
            QCOMPARE(m_pasteboard.text, QStringLiteral("before"));
        }
    }

    // Copies in quick succession share the second the default name counts; each image must
    // still reach the server as a file of its own. Their history is written after the last of
    // them, whole, not once a copy in between.
    void imagesCopiedWithinOneSecondAllArrive() {
        turnOnFor(m_server.hostAlias());
        QVERIFY(state().isOn());
        // Taken after switching on, so that only writes caused by the copies below count towards
        // the limit.
        const int historyWrites = m_f->preferences.writes.value(historyKey);
        QList<QByteArray> images;
        for (int i = 0; i < 5; ++i) {
            // The hues 0, 60, 120, 180 and 240 make five different images. They must differ, since
            // the content is what tells them apart on the server.
            images << pngBytes(QColor::fromHsv(i * 60, 200, 200), 7);
            m_pasteboard.copyPng(images.last());
            // The copies start about 0, 300, 600, 900 and 1200 ms after the first, so at least two
            // of them fall into the same second. The wait also runs the event loop, which lets
            // each copy be noticed before the next replaces it.
            QTest::qWait(300);
        }
        QTRY_COMPARE_WITH_TIMEOUT(state().transferPulseID(), 5, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(state().statusKind(), StatusKind::success, 30000);
        const QList<LastUpload> uploads = state().recentUploads();
        QCOMPARE(uploads.size(), 5);
        // Sets make the check independent of the order of arrival: five different paths show that
        // no upload reused a name, and equal contents show that none overwrote another.
        QSet<QString> paths;
        QSet<QByteArray> arrived;
        for (const LastUpload& upload : uploads) {
            paths.insert(upload.remotePath);
            arrived.insert(
                m_server.runRemote("cat " + SSHUploader::shellQuote(upload.remotePath)).standardOutput);
        }
        QCOMPARE(paths.size(), 5);
        QCOMPARE(arrived, QSet<QByteArray>(images.begin(), images.end()));
        // The history is written some time after the last upload, so the store is read repeatedly
        // until it matches the list in memory.
        QTRY_COMPARE_WITH_TIMEOUT(LastUpload::listFromJson(m_f->preferences.data(historyKey).value_or("")),
                                  std::optional(uploads), 10000);
        // One write, or two when the copies took longer than the longest a write waits.
        QVERIFY2(m_f->preferences.writes.value(historyKey) - historyWrites <= 2,
                 qPrintable(QString::number(m_f->preferences.writes.value(historyKey) - historyWrites)));
        // Their local copies are gone once uploaded.
        const QDir local(ImageSource::temporaryFolder());
        // Hidden files are included, so a copy under a name with a leading dot is found as well.
        // Files are judged by content, because the folder may hold others that have nothing to do
        // with this test.
        for (const QString& name : local.entryList(QDir::Files | QDir::Hidden)) {
            QFile kept(local.filePath(name));
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QVERIFY2(!images.contains(kept.readAll()), qPrintable(name));
        }
    }

    // Two files of one name from two folders are two uploads; the summary counts this drop's
    // own files, not an unrelated upload finishing meanwhile.
    void sameNameFromTwoFoldersBothArrive() {
        state().selectHost(m_server.hostAlias());
        const QString a = writeFile("a/image.png", "from a");
        const QString b = writeFile("b/image.png", "from b");
        QStringList shown;
        // Serves as the context of the connection. It is destroyed before the list the lambda
        // writes to, which ends the connection; otherwise a status change during cleanup() would
        // reach a list that no longer exists.
        QObject watcher;
        connect(&state(), &AppState::statusTextChanged, &watcher, [&] { shown << state().statusText(); });
        state().uploadDroppedFiles({a, b});
        auto unrelated = state().uploadPipeline(ImageInput::pngData(pngBytes(Qt::darkYellow), "x.png"), true);
        const UploadOutcome other = QCoro::waitFor(unrelated);
        QCOMPARE(other.kind, UploadOutcome::Kind::uploaded);
        // The summary is looked for among all texts shown so far, because the unrelated upload may
        // already have replaced it in the status line.
        QTRY_VERIFY_WITH_TIMEOUT(shown.contains(QStringLiteral("Uploaded 2 files and copied their paths.")),
                                 30000);
        // Either may finish last; the clipboard holds what did.
        const QStringList copied = m_pasteboard.text.split('\n');
        // One line means the unrelated upload wrote the clipboard last, two lines mean the drop
        // did. Both are valid, but a mixture of the two is not: three lines would fail.
        if (copied.size() == 1) {
            QCOMPARE(copied[0], other.remotePath);
        } else {
            QCOMPARE(copied.size(), 2);
            QVERIFY(copied[0].endsWith("/image.png"));
            QVERIFY(copied[1].endsWith("/image-2.png"));
        }
        QCOMPARE(state().recentUploads().size(), 3);
        QStringList dropped;
        // The history lists the newest first, so prepending brings the drop's files back into the
        // order in which they were sent: "from a" as image.png, then "from b" as image-2.png.
        for (const LastUpload& upload : state().recentUploads()) {
            if (upload.remotePath != other.remotePath)
                dropped.prepend(upload.remotePath);
        }
        QCOMPARE(dropped.size(), 2);
        QCOMPARE(QFileInfo(dropped[0]).fileName(), QStringLiteral("image.png"));
        QCOMPARE(QFileInfo(dropped[1]).fileName(), QStringLiteral("image-2.png"));
        QCOMPARE(QFileInfo(dropped[0]).path(), QFileInfo(dropped[1]).path());
        QCOMPARE(m_server.runRemote("cat " + SSHUploader::shellQuote(dropped[0])).standardOutput, "from a");
        QCOMPARE(m_server.runRemote("cat " + SSHUploader::shellQuote(dropped[1])).standardOutput, "from b");
    }

    // The files of a drop share one transfer session, yet a file that cannot be read and two
    // files of one name come out as they would one upload after the other.
    void fiftyDroppedFilesWithAnUnreadableOneAndAClash() {
        state().selectHost(m_server.hostAlias());
        QStringList dropped;
        QList<QByteArray> contents;
        for (int i = 0; i < 50; ++i) {
            // The letter repeats after 26 files, so files 0 and 26 are both full of "a"; the
            // number at the end keeps their contents different.
            contents << QByteArray(100 * 1024, char('a' + i % 26)) + QByteArray::number(i);
            dropped << writeFile(QStringLiteral("many/file-%1.bin").arg(i), contents.last());
        }
        // Nobody can open a socket for reading, root included, and it is neither missing nor
        // a folder, so the drop takes it as a file.
        dropped[10] = m_home.filePath("drops/many/unreadable.bin");
        // Zero-filled, so the path copied in below is followed by the zero byte that ends it.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(dropped[10]);
        // sun_path is a short fixed array. The strict comparison leaves room for the closing zero
        // byte, and a temporary home with too long a path fails here instead of overrunning the
        // array.
        QVERIFY(native.size() < qsizetype(sizeof address.sun_path));
        std::copy(native.begin(), native.end(), address.sun_path);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // bind() creates the socket's entry in the file system, and the entry stays there after
        // the descriptor is closed. That is what the drop finds at this path.
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
        // The two files named image.png take places 30 and 31 and keep the contents of those
        // places, so the comparison by index below needs no special case for them.
        dropped[30] = writeFile("many/a/image.png", contents[30]);
        dropped[31] = writeFile("many/b/image.png", contents[31]);
        // From here on the server's record holds only calls made for this drop, which the count of
        // sftp sessions below relies on.
        m_server.clearInvocations();
        QStringList shown;
        QObject watcher;
        connect(&state(), &AppState::statusTextChanged, &watcher, [&] { shown << state().statusText(); });

        state().uploadDroppedFiles(dropped);
        QTRY_COMPARE_WITH_TIMEOUT(state().statusText(),
                                  QStringLiteral("Uploaded 49 files and copied their paths."), 60000);
        // Each file was named as its copy began, not only the first.
        QVERIFY(shown.contains("Uploading file-49.bin..."));
        const QStringList copied = m_pasteboard.text.split('\n');
        QCOMPARE(copied.size(), 49);
        QCOMPARE(state().recentUploads().size(), 49);
        QCOMPARE(state().lastUpload()->remotePath, copied.last());
        // i walks through the dropped files and j through the copied paths. They part at the
        // unreadable file: 9 goes with 9, 11 with 10, and 49 with 48, the last of the 49 paths.
        for (int i = 0, j = 0; i < 50; ++i) {
            if (i == 10)
                continue;
            // Both names go to the same remote folder, so the file dropped first keeps image.png
            // and the second becomes image-2.png.
            const QString name = i == 30   ? "image.png"
                                 : i == 31 ? "image-2.png"
                                           : QFileInfo(dropped[i]).fileName();
            QCOMPARE(QFileInfo(copied[j]).fileName(), name);
            QVERIFY2(m_server.runRemote("cat " + SSHUploader::shellQuote(copied[j])).standardOutput ==
                         contents[i],
                     qPrintable(copied[j]));
            ++j;
        }
        // The socket is refused with its sentence before the transfer starts, so it cannot break
        // the session the other files share.
        QVERIFY(shown.contains(QStringLiteral(
            "\u201cunreadable.bin\u201d is a socket, not a file: it can\u2019t be uploaded.")));
        int sessions = 0;
        // Each comparison adds 0 or 1, so the sum is the number of calls whose first word is sftp.
        // One session for 49 files is the point: a session for each file would give 49.
        for (const QStringList& call : m_server.invocations())
            sessions += call.first() == QLatin1String("sftp");
        QCOMPARE(sessions, 1);
        // The history reached the store whole, in a handful of writes rather than one a file
        // (one a second at most while the batch runs, and one at its end).
        QCOMPARE(LastUpload::listFromJson(*m_f->preferences.data(historyKey)), state().recentUploads());
        QVERIFY2(m_f->preferences.writes.value(historyKey) < 10,
                 qPrintable(QString::number(m_f->preferences.writes.value(historyKey))));
    }

    // A program that ends in the middle of a drop keeps what had arrived in its history.
    void historyOfADropCutShortIsStored() {
        state().selectHost(m_server.hostAlias());
        QStringList dropped;
        for (int i = 0; i < 20; ++i)
            dropped << writeFile(QStringLiteral("cut/file-%1.bin").arg(i), QByteArray(50 * 1024, 'c'));
        QSignalSpy recorded(&state(), &AppState::recentUploadsChanged);
        state().uploadDroppedFiles(dropped);
        // Returns at the first change to the history, normally with most of the 20 files still to
        // come.
        QVERIFY(recorded.wait(60000));
        const QList<LastUpload> arrived = state().recentUploads();
        // The event loop does not run between the snapshot above and this line, so no further file
        // can be recorded. Whatever part of the history was not yet written has to be stored as
        // the state is destroyed.
        m_f->state.reset();
        QCOMPARE(LastUpload::listFromJson(*m_f->preferences.data(historyKey)), arrived);
        // cleanup() calls state(), so there has to be one again.
        m_f->create(m_pasteboard, &m_server, configPath());
    }

    // A server without SFTP still receives a drop, through scp's older protocol.
    void legacyServerReceivesADrop() {
        SshServer server;
        SshServer::Options options;
        options.sftp = false;
        QVERIFY2(server.start(options), qPrintable(server.errorString()));
        // The state moves to the local server. The remote folder set in init() belongs to the
        // stored settings, so it still applies if create() keeps the preferences, as the restart
        // test shows it does.
        m_f->create(m_pasteboard, &server, configPath());
        state().start();
        state().selectHost(server.hostAlias());
        const QStringList names{"one.txt", "two.txt", "three.txt"};
        QStringList dropped;
        for (const QString& name : names)
            dropped << writeFile("legacy/" + name, name.toUtf8());

        state().uploadDroppedFiles(dropped);
        QTRY_COMPARE_WITH_TIMEOUT(state().statusText(),
                                  QStringLiteral("Uploaded 3 files and copied their paths."), 60000);
        const QStringList copied = m_pasteboard.text.split('\n');
        QCOMPARE(copied.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(QFileInfo(copied[i]).fileName(), names[i]);
            QCOMPARE(server.runRemote("cat " + SSHUploader::shellQuote(copied[i])).standardOutput,
                     names[i].toUtf8());
        }
        // The processes still talking to the local server must end while it exists; it is
        // destroyed when this function returns.
        QTRY_VERIFY_WITH_TIMEOUT(
            childProcessesSettled({QStringLiteral("ssh"), QStringLiteral("scp"), QStringLiteral("sftp")}),
            30000);
        m_f->create(m_pasteboard, &m_server, configPath());
    }

    // An image whose upload failed waits in the outbox; Retry, or paste mode coming back on,
    // sends it without taking the clipboard.
    void failedImageIsRetried() {
        SshServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        m_f->create(m_pasteboard, &server, configPath());
        state().start();
        turnOnFor(server.hostAlias());
        QVERIFY(state().isOn());

        // The server goes away after the connection test has passed. Paste mode is therefore still
        // on, the copy is picked up as usual, and it is the upload itself that fails.
        server.stop();
        const QByteArray first = pngBytes(Qt::darkCyan, 6);
        m_pasteboard.copyPng(first);
        QTRY_COMPARE_WITH_TIMEOUT(state().failedUploadCount(), 1, 30000);
        QCOMPARE(state().statusKind(), StatusKind::error);
        QVERIFY(state().recentUploads().isEmpty());
        const WaitingImage waiting = state().failedUploads().first();
        QCOMPARE(waiting.host, server.hostAlias());
        QCOMPARE(waiting.resolvedTarget,
                 QStringLiteral("%1@127.0.0.1:%2").arg(server.remoteUser()).arg(server.port()));
        // The image now lies in the outbox's own folder, so it no longer depends on the temporary
        // copy made for the upload.
        QVERIFY(waiting.localPath.startsWith(m_f->outbox.path()));

        QVERIFY2(server.resume(), qPrintable(server.errorString()));
        m_pasteboard.text = QStringLiteral("what the user copied since");
        // Gives one outcome for each image it tried to send. The list is empty when none of the
        // waiting images belongs to the selected host, as the test with two aliases shows.
        const QList<UploadOutcome> outcomes = QCoro::waitFor(state().retryFailedUploadsNow());
        QCOMPARE(outcomes.size(), 1);
        QCOMPARE(outcomes.first().kind, UploadOutcome::Kind::uploaded);
        // The retry keeps the name chosen when the image was copied, so the file on the server
        // does not take the time of the retry.
        QVERIFY(outcomes.first().remotePath.endsWith('/' + waiting.filename));
        QCOMPARE(
            server.runRemote("cat " + SSHUploader::shellQuote(outcomes.first().remotePath)).standardOutput,
            first);
        QCOMPARE(state().recentUploads().size(), 1);
        QCOMPARE(state().failedUploadCount(), 0);
        QVERIFY(!QFileInfo::exists(waiting.localPath));
        QCOMPARE(m_pasteboard.text, QStringLiteral("what the user copied since"));
        QCOMPARE(state().statusText(), QStringLiteral("Sent 1 image that had waited."));

        // Without a click: the next successful connection test of paste mode sends it.
        server.stop();
        const QByteArray second = pngBytes(Qt::darkMagenta, 6);
        m_pasteboard.copyPng(second);
        QTRY_COMPARE_WITH_TIMEOUT(state().failedUploadCount(), 1, 30000);
        // Off and on again forces a new connection test. Its success is what sends the waiting
        // image: the test calls no retry here.
        state().setOn(false);
        QVERIFY2(server.resume(), qPrintable(server.errorString()));
        state().setOn(true);
        QTRY_COMPARE_WITH_TIMEOUT(state().recentUploads().size(), 2, 30000);
        QCOMPARE(state().failedUploadCount(), 0);
        QCOMPARE(
            server.runRemote("cat " + SSHUploader::shellQuote(state().recentUploads().first().remotePath))
                .standardOutput,
            second);
        // The waiting image can arrive before the state has finished connecting, so this must
        // settle before the state is replaced.
        QTRY_VERIFY_WITH_TIMEOUT(!state().isConnecting(), 30000);
        m_f->create(m_pasteboard, &m_server, configPath());
    }

    // After an outage the next copy that arrives brings the waiting one along; the clipboard
    // keeps the newest path.
    void waitingImageFollowsTheNextSuccess() {
        SshServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        m_f->create(m_pasteboard, &server, configPath());
        state().start();
        turnOnFor(server.hostAlias());
        server.stop();
        const QByteArray first = pngBytes(Qt::darkGreen, 6);
        m_pasteboard.copyPng(first);
        QTRY_COMPARE_WITH_TIMEOUT(state().failedUploadCount(), 1, 30000);

        QVERIFY2(server.resume(), qPrintable(server.errorString()));
        const QByteArray second = pngBytes(Qt::darkYellow, 6);
        // Nothing but this copy tells the state that the server is back: paste mode stayed on
        // throughout, and no connection test is started here.
        m_pasteboard.copyPng(second);
        QTRY_COMPARE_WITH_TIMEOUT(state().recentUploads().size(), 2, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(state().failedUploadCount(), 0, 30000);
        // The waiting image is sent after the new one, yet lastUpload() and the clipboard must
        // still be the new one's. The content check below confirms that this path holds the second
        // image and not the first.
        const QString newest = state().lastUpload()->remotePath;
        QCOMPARE(m_pasteboard.text, newest);
        QCOMPARE(server.runRemote("cat " + SSHUploader::shellQuote(newest)).standardOutput, second);
        // Entries are told apart by path and not by position, so the check does not depend on
        // where a late image is placed in the history.
        for (const LastUpload& upload : state().recentUploads()) {
            if (upload.remotePath != newest)
                QCOMPARE(server.runRemote("cat " + SSHUploader::shellQuote(upload.remotePath)).standardOutput,
                         first);
        }
        QTRY_COMPARE(state().statusText(), QStringLiteral("Sent 1 image that had waited."));
        m_f->create(m_pasteboard, &m_server, configPath());
    }

    // Waiting images outlive the program and go once paste mode is back on for their host;
    // images meant for another alias stay where they are, also across a host switch.
    void waitingImagesSurviveARestartAndStayWithTheirHost() {
        SshServer server;
        SshServer::Options options;
        // Both aliases lead to the same server, so an image held back can only be held back
        // because of its alias, not because the machine can't be reached.
        options.extraAliases = {QStringLiteral("other-alias")};
        QVERIFY2(server.start(options), qPrintable(server.errorString()));
        m_f->create(m_pasteboard, &server, configPath());
        state().start();
        turnOnFor(server.hostAlias());
        server.stop();
        const QByteArray image = pngBytes(Qt::darkRed, 6);
        m_pasteboard.copyPng(image);
        QTRY_COMPARE_WITH_TIMEOUT(state().failedUploadCount(), 1, 30000);
        QVERIFY2(server.resume(), qPrintable(server.errorString()));

        // Another alias of the same machine: the image is not sent there.
        state().selectHost(QStringLiteral("other-alias"));
        QTRY_VERIFY_WITH_TIMEOUT(!state().isConnecting() && state().isOn(), 30000);
        // The connection works and a retry was asked for, but the image belongs to another alias:
        // no outcome, nothing in the history, and it is still waiting.
        QVERIFY(QCoro::waitFor(state().retryFailedUploadsNow()).isEmpty());
        QCOMPARE(state().failedUploadCount(), 1);
        QVERIFY(state().recentUploads().isEmpty());
        // Back on its own host, it goes.
        state().selectHost(server.hostAlias());
        QTRY_COMPARE_WITH_TIMEOUT(state().recentUploads().size(), 1, 30000);
        QCOMPARE(state().failedUploadCount(), 0);
        QCOMPARE(
            server.runRemote("cat " + SSHUploader::shellQuote(state().recentUploads().first().remotePath))
                .standardOutput,
            image);

        // A restart with paste mode on: what waited goes as soon as the connection test passes.
        server.stop();
        m_pasteboard.copyPng(pngBytes(Qt::darkBlue, 6));
        QTRY_COMPARE_WITH_TIMEOUT(state().failedUploadCount(), 1, 30000);
        m_f->create(m_pasteboard, &server, configPath());
        // The new state knows nothing of the outbox until start() loads it: the count is 0 here
        // and 1 directly after start(), before the connection test can have finished.
        QCOMPARE(state().failedUploadCount(), 0);
        QVERIFY2(server.resume(), qPrintable(server.errorString()));
        state().start();
        QCOMPARE(state().failedUploadCount(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(state().recentUploads().size(), 2, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(state().failedUploadCount(), 0, 30000);
        // The image file must be gone from the outbox folder as well as its record; otherwise sent
        // images would pile up there.
        QVERIFY(QDir(m_f->outbox.filePath("outbox")).entryList({"*.png"}, QDir::Files).isEmpty());
        m_f->create(m_pasteboard, &m_server, configPath());
    }

    // A shared connection frozen on the server's side (suspend, network change) must not
    // hold the next upload until its two-minute limit; the one after that works again.
    void frozenSharedConnectionEndsQuickly() {
        SshServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        m_f->create(m_pasteboard, &server, configPath());
        state().start();
        state().selectHost(server.hostAlias());
        // Returns the running task instead of waiting for it, so the stuck upload can be watched
        // with a time limit while the other two are waited for.
        const auto upload = [&](QColor colour) {
            return state().uploadPipeline(ImageInput::pngData(pngBytes(colour, 9), "frozen.png"), true);
        };
        // This upload opens the shared connection that is frozen next. Without it the stopped
        // sessions would not be the ones the following upload tries to use.
        QCOMPARE(QCoro::waitFor(upload(Qt::red)).kind, UploadOutcome::Kind::uploaded);

        // A stopped process keeps its connection open but answers nothing, so the client gets no
        // error and has to notice the silence itself.
        server.signalSessions(SIGSTOP);
        auto stuck = upload(Qt::green);
        // Only the time is checked here: the task must finish within 20 seconds, whether it failed
        // or got through on a new connection.
        QTRY_VERIFY_WITH_TIMEOUT(stuck.isReady(), 20000);
        // SIGKILL also ends stopped processes, so no frozen session is left behind when the next
        // upload connects.
        server.signalSessions(SIGKILL);
        const UploadOutcome after = QCoro::waitFor(upload(Qt::blue));
        QCOMPARE(after.kind, UploadOutcome::Kind::uploaded);
        QCOMPARE(server.runRemote("cat " + SSHUploader::shellQuote(after.remotePath)).standardOutput,
                 pngBytes(Qt::blue, 9));
        m_f->create(m_pasteboard, &m_server, configPath());
    }

    // After the selected host's entry is changed to reach another server, uploads go there,
    // not through the old shared connection into the old home folder.
    void editedHostEntryTakesEffectAtOnce() {
        SshServer first;
        SshServer second;
        QVERIFY2(first.start(), qPrintable(first.errorString()));
        QVERIFY2(second.start(), qPrintable(second.errorString()));
        // The program reads the user's own config, as ssh would.
        const QString knownHosts = m_home.filePath("known_hosts");
        QFile config(configPath());
        QVERIFY(config.open(QIODevice::WriteOnly));
        // Only the first entry says which server is meant. Both servers' keys stand under "Host
        // *", so saving a new port and user for "moving" is enough to reach the second one.
        // IdentityAgent none keeps the keys of an agent on the developer's machine out of the
        // test.
        config.write(QStringLiteral("Host moving\n  HostName 127.0.0.1\n  Port %1\n  User %2\n\n"
                                    "Host *\n  IdentityFile %3\n  IdentityFile %4\n  IdentitiesOnly yes\n"
                                    "  IdentityAgent none\n  UserKnownHostsFile %5\n")
                         .arg(first.port())
                         .arg(first.remoteUser(), first.clientKeyPath(), second.clientKeyPath(), knownHosts)
                         .toUtf8());
        config.close();
        const auto wrapper = [&](const QString& program) {
            const QString path = m_home.filePath("bin/" + program);
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            // ssh looks up the home folder in the user database and not in HOME, so the temporary
            // home alone would not make it read this config; -F names the file. "$@" hands on the
            // arguments unchanged, including those with spaces.
            file.write(QStringLiteral("#!/bin/sh\nexec /usr/bin/%1 -F %2 \"$@\"\n")
                           .arg(program, SSHUploader::shellQuote(configPath()))
                           .toUtf8());
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            return path;
        };
        m_f->create(m_pasteboard, std::make_unique<SSHUploader>(wrapper("ssh"), wrapper("scp")),
                    configPath());
        state().start();
        turnOnFor("moving");
        QVERIFY2(state().isOn(), qPrintable(state().statusText()));
        const auto upload = [&](QColor colour) {
            return QCoro::waitFor(
                state().uploadPipeline(ImageInput::pngData(pngBytes(colour, 10), "moved.png"), true));
        };
        const UploadOutcome before = upload(Qt::red);
        QCOMPARE(before.kind, UploadOutcome::Kind::uploaded);
        // The returned path is absolute, with the ~ replaced by the home folder of the server
        // reached. That is how this test tells the two servers apart.
        QVERIFY(before.remotePath.startsWith(first.remoteHome()));

        // Saving under the same alias changes the entry in place. As this host is selected and
        // paste mode is on, the state connects again by itself, and the wait below lets that
        // finish before the next upload.
        QCoro::waitFor(state().saveSSHConnection(QStringLiteral("moving"), "moving", "127.0.0.1",
                                                 second.remoteUser(), QString::number(second.port()),
                                                 QString()));
        QTRY_VERIFY_WITH_TIMEOUT(state().isOn() && !state().isConnecting(), 30000);
        const UploadOutcome after = upload(Qt::green);
        QCOMPARE(after.kind, UploadOutcome::Kind::uploaded);
        QVERIFY2(after.remotePath.startsWith(second.remoteHome()), qPrintable(after.remotePath));
        QCOMPARE(second.runRemote("cat " + SSHUploader::shellQuote(after.remotePath)).standardOutput,
                 pngBytes(Qt::green, 10));
        state().setOn(false);
        m_f->create(m_pasteboard, &m_server, configPath());
    }

    void dropRefusals() {
        state().uploadDroppedFiles({writeFile("x.txt", "x")});
        QCOMPARE(state().statusText(), QStringLiteral("Pick an SSH host first."));
        Settings s = state().settings();
        s.host = m_server.hostAlias();
        state().setSettings(s);
        state().setOn(true);
        // Sent while the connection test is still running: the drop is refused with an error, not
        // queued until the test has passed.
        state().uploadDroppedFiles({writeFile("x.txt", "x")});
        QCOMPARE(state().statusText(), QStringLiteral("Connecting\u2026 try again in a moment."));
        QCOMPARE(state().statusKind(), StatusKind::error);
        QTRY_VERIFY_WITH_TIMEOUT(!state().isConnecting(), 30000);
        // An empty drop gets its own sentence only when a host is set and nothing is connecting,
        // so it comes after the wait.
        state().uploadDroppedFiles({});
        QCOMPARE(state().statusText(), QStringLiteral("Nothing to upload."));
    }

    void sameFileDroppedTwice() {
        state().selectHost(m_server.hostAlias());
        const QString file = writeFile("twice.txt", "2");
        state().uploadDroppedFiles({file});
        QTRY_COMPARE_WITH_TIMEOUT(state().statusKind(), StatusKind::success, 30000);
        const int pulses = state().transferPulseID();
        // A copied image that has not changed is sent once, but a drop is a deliberate act and is
        // sent each time. The second wait watches the pulse counter, because the status kind is
        // still success from the first drop and would end the wait at once.
        state().uploadDroppedFiles({file});
        QTRY_COMPARE_WITH_TIMEOUT(state().transferPulseID(), pulses + 1, 30000);
        QCOMPARE(state().statusText(), QStringLiteral("Uploaded and copied remote path."));
    }

    // Walks through adding, editing and deleting entries and what each does to the selected host.
    // The config file is written first, so the clash with an existing entry and the order of the
    // host list can be checked.
    void deletingTheSelectedHostTurnsOff() {
        QFile config(configPath());
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("Host other\n    HostName 10.0.0.9\n");
        config.close();
        // An empty first argument means a new entry, a name there means an edit. The alias is made
        // usable for ssh: in "my host (prod)" the spaces and the opening bracket each become a
        // dash and the closing one is dropped, which gives my-host--prod.
        QCOMPARE(QCoro::waitFor(
                     state().saveSSHConnection(std::nullopt, "my host (prod)", "127.0.0.1", "", "", "")),
                 Outcome::success("Added my-host--prod."));
        // A newly added host is selected at once, and it stands before the entry that was already
        // in the file.
        QCOMPARE(state().settings().host, QStringLiteral("my-host--prod"));
        QCOMPARE(state().sshHosts(), QStringList({"my-host--prod", "other"}));
        // The refused save must change nothing, and the deletion further down still finds "other"
        // as a separate entry.
        QCOMPARE(QCoro::waitFor(state().saveSSHConnection(std::nullopt, "other", "x", "", "", "")),
                 Outcome::failure("A Host named other already exists."));
        // The last argument is a remote folder for this host alone. It is stored without the
        // surrounding spaces, in the settings and not in the ssh config.
        QCOMPARE(QCoro::waitFor(state().saveSSHConnection(QStringLiteral("my-host--prod"), "my-host--prod",
                                                          "127.0.0.1", "", "", " /srv/shots ")),
                 Outcome::success("Saved my-host--prod."));
        QCOMPARE(state().settings().remoteDirsByHost.value("my-host--prod"), QStringLiteral("/srv/shots"));
        QCOMPARE(state().connectionDetails("my-host--prod").remoteDir, QStringLiteral("/srv/shots"));
        // Saving the general remote folder as the host's own removes the separate value, so this
        // host follows later changes to the general one again.
        QCoro::waitFor(state().saveSSHConnection(QStringLiteral("my-host--prod"), "my-host--prod",
                                                 "127.0.0.1", "", "", state().settings().remoteDir));
        QVERIFY(!state().settings().remoteDirsByHost.contains("my-host--prod"));

        // Deleting a host that is not selected leaves the selection alone; only the next deletion,
        // of the selected one, clears it.
        QCoro::waitFor(state().deleteSSHConnection("other"));
        QCOMPARE(state().settings().host, QStringLiteral("my-host--prod"));
        QCOMPARE(QCoro::waitFor(state().deleteSSHConnection(" my-host--prod ")),
                 Outcome::success("Deleted my-host--prod."));
        QCOMPARE(state().settings().host, QString());
        QVERIFY(state().sshHosts().isEmpty());
    }

    // On, with an upload shown: deleting the selected host's entry turns both off.
    void deletingTheSelectedHostClearsWhatWasOn() {
        const QString alias = m_server.hostAlias();
        turnOnFor(alias);
        QVERIFY(state().isOn());
        state().uploadDroppedFiles({writeFile("shown.txt", "1")});
        QTRY_VERIFY_WITH_TIMEOUT(state().lastUpload().has_value(), 30000);

        // Paste mode worked without an entry in this file, since init() had removed it. The entry
        // is written now only so that there is one to delete.
        QFile config(configPath());
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("Host " + alias.toUtf8() + "\n    HostName 127.0.0.1\n");
        config.close();
        QCOMPARE(QCoro::waitFor(state().deleteSSHConnection(alias)),
                 Outcome::success("Deleted " + alias + "."));
        QVERIFY(!state().isOn());
        // The upload shown belonged to the deleted host, so it is cleared along with the selection
        // and not left on display without a host.
        QVERIFY(!state().lastUpload());
        QCOMPARE(state().settings().host, QString());
    }

    void cleanupPolicyAndLaunchAtLogin() {
        Settings s = state().settings();
        s.cleanupDays = 7;
        state().setSettings(s);
        // Kept to show that applying the policy without a host says nothing, neither success nor
        // error.
        const QString before = state().statusText();
        state().applyCleanupPolicy(); // no host: only stored
        QCOMPARE(state().statusText(), before);

        state().selectHost(m_server.hostAlias());
        state().applyCleanupPolicy();
        QCOMPARE(state().statusText(), QStringLiteral("Updating remote cleanup..."));
        // The kind is working from the call until the server has answered, so leaving it marks the
        // end, whatever the result. The text and kind are checked after that.
        QTRY_VERIFY_WITH_TIMEOUT(state().statusKind() != StatusKind::working, 30000);
        QCOMPARE(state().statusText(), QStringLiteral("Remote cleanup enabled for files older than 7 days."));
        QCOMPARE(state().statusKind(), StatusKind::success);
        s = state().settings();
        // 0 days means no cleanup: applying it again has to switch off on the server what the 7
        // days above switched on.
        s.cleanupDays = 0;
        state().setSettings(s);
        state().applyCleanupPolicy();
        QTRY_COMPARE_WITH_TIMEOUT(state().statusText(), QStringLiteral("Remote cleanup disabled."), 30000);

        state().setLaunchAtLogin(true);
        QVERIFY(m_f->loginItems.enabled);
        QVERIFY(state().settings().launchAtLogin);
        m_f->loginItems.failure = QStringLiteral("The autostart folder is read-only.");
        state().setLaunchAtLogin(false);
        QCOMPARE(state().statusText(),
                 QStringLiteral("Couldn\u2019t disable launch at login: The autostart folder is read-only."));
        QCOMPARE(state().launchAtLoginError(), m_f->loginItems.failure);
        QVERIFY(state().settings().launchAtLogin); // the wish follows the real state
    }
};

QTEST_GUILESS_MAIN(PasteModeTest)
#include "PasteModeTest.moc"
