#include "FeedServer.h"
#include "MemoryPreferencesStore.h"
#include "RecordingUpdateUserInterface.h"
#include "UpdateCheckError.h"
#include "UpdateFoundDialog.h"
#include "Updater.h"
#include "VersionNumber.h"
#include "WidgetsUpdateUserInterface.h"

#include <QApplication>
#include <QCoroTask>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using Reason = UpdateCheckError::Reason;
using Choice = UpdateUserInterface::Choice;

namespace {

QByteArray feed(const QString& version,
                const QString& downloadUrl = QStringLiteral("https://ferrywick.app/download")) {
    return QStringLiteral("{\"version\": \"%1\", \"notes\": \"Faster uploads.\", \"downloadUrl\": \"%2\"}")
        .arg(version, downloadUrl)
        .toUtf8();
}

// A scheduled check that waits an hour never runs during a test; zero runs it at once.
UpdateConfiguration configuration(const QUrl& feedUrl, std::chrono::milliseconds firstCheckDelay = 1h) {
    UpdateConfiguration c;
    c.feedUrl = feedUrl;
    c.currentVersion = QStringLiteral("1.0.0");
    c.firstCheckDelay = firstCheckDelay;
    c.checkInterval = 24h;
    c.timeLimit = 5s;
    c.maxFeedBytes = 1024 * 1024;
    c.allowLoopbackHttp = true;
    return c;
}

template <typename T> T* visibleTopLevel() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<T*>(widget); found && found->isVisible())
            return found;
    }
    return nullptr;
}

// What a broken feed looks like: how the server misbehaves and the error it must give.
enum class Breakage {
    NotJson,
    NoVersion,
    PlainHttpDownload,
    TooLargeSized,
    TooLargeUnsized,
    Silent,
    Trickling,
    Refused,
    ServerFailure,
    RedirectToPlainHttp,
    PlainHttpFeed,
    LoopbackHttpNotAllowed,
};

// One updater over a fresh feed server, with the recording windows.
struct Fixture {
    FeedServer server;
    MemoryPreferencesStore preferences;
    std::shared_ptr<RecordingUpdateUserInterface::Log> log =
        std::make_shared<RecordingUpdateUserInterface::Log>();
    std::unique_ptr<Updater> updater;

    void start(UpdateConfiguration c) {
        updater = std::make_unique<Updater>(preferences, std::move(c),
                                            std::make_unique<RecordingUpdateUserInterface>(log));
    }
    bool checkDone() const {
        return server.requestCount() > 0 && !updater->controller().sessionInProgress() &&
               updater->canCheckForUpdates();
    }
};

// Prepares the server and configuration for one kind of broken feed.
UpdateConfiguration breakFeed(Breakage breakage, FeedServer& server) {
    UpdateConfiguration c = configuration(server.url());
    c.timeLimit = 400ms;
    c.maxFeedBytes = 4096;
    const QByteArray padded = "{\"version\": \"2.0.0\", \"notes\": \"" + QByteArray(8192, 'x') +
                              "\", \"downloadUrl\": \"https://ferrywick.app/download\"}";
    switch (breakage) {
    case Breakage::NotJson:
        server.setAnswer(200, "<html>Moved</html>");
        break;
    case Breakage::NoVersion:
        server.setAnswer(200, "{\"notes\": \"x\", \"downloadUrl\": \"https://ferrywick.app/download\"}");
        break;
    case Breakage::PlainHttpDownload:
        server.setAnswer(200, feed(QStringLiteral("2.0.0"), QStringLiteral("http://ferrywick.app/download")));
        break;
    case Breakage::TooLargeSized:
        server.setAnswer(200, padded);
        break;
    case Breakage::TooLargeUnsized:
        server.setAnswer(200, padded);
        server.setBehaviour(FeedServer::Behaviour::Unsized);
        break;
    case Breakage::Silent:
        server.setBehaviour(FeedServer::Behaviour::Hold);
        break;
    case Breakage::Trickling:
        c.maxFeedBytes = 1024 * 1024;
        server.setBehaviour(FeedServer::Behaviour::Trickle);
        break;
    case Breakage::Refused:
        c.feedUrl = FeedServer::refusedUrl();
        break;
    case Breakage::ServerFailure:
        server.setAnswer(500, feed(QStringLiteral("2.0.0")));
        break;
    case Breakage::RedirectToPlainHttp:
        server.setAnswer(302, {}, {"Location: http://ferrywick.app/updates/linux.json"});
        break;
    case Breakage::PlainHttpFeed:
        c.feedUrl = QUrl(QStringLiteral("http://ferrywick.app/updates/linux.json"));
        break;
    case Breakage::LoopbackHttpNotAllowed:
        server.setAnswer(200, feed(QStringLiteral("2.0.0")));
        c.allowLoopbackHttp = false;
        break;
    }
    return c;
}

} // namespace

Q_DECLARE_METATYPE(Breakage)
Q_DECLARE_METATYPE(Reason)
Q_DECLARE_METATYPE(Choice)

class UpdateTest : public QObject {
    Q_OBJECT

private slots:
    void versionComparison_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected");
        QTest::addRow("two-digit minor is newer") << "0.10.0"
                                                  << "0.9.3" << 1;
        QTest::addRow("patch") << "1.0.0"
                               << "1.0.1" << -1;
        QTest::addRow("major beats long minor") << "2"
                                                << "1.99.99" << 1;
        QTest::addRow("missing parts are zero") << "1.2"
                                                << "1.2.0" << 0;
        QTest::addRow("trailing zero parts") << "1.2.0.0"
                                             << "1.2" << 0;
        QTest::addRow("fourth part") << "1.2.0.1"
                                     << "1.2" << 1;
        QTest::addRow("leading zeros are numbers") << "1.02"
                                                   << "1.10" << -1;
        QTest::addRow("equal") << "3.4.5"
                               << "3.4.5" << 0;
    }

    void versionComparison() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        const auto left = VersionNumber::parse(a);
        const auto right = VersionNumber::parse(b);
        QVERIFY(left && right);
        const int result = VersionNumber::compare(*left, *right);
        QCOMPARE((result > 0) - (result < 0), expected);
        QCOMPARE(-VersionNumber::compare(*right, *left) > 0, expected > 0);
    }

    void versionParsing_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addRow("plain") << "1.2.3" << true;
        QTest::addRow("one part") << "7" << true;
        QTest::addRow("four parts") << "1.2.3.4" << true;
        QTest::addRow("five parts") << "1.2.3.4.5" << false;
        QTest::addRow("pre-release suffix") << "1.2.0-beta" << false;
        QTest::addRow("v prefix") << "v1.2" << false;
        QTest::addRow("empty") << "" << false;
        QTest::addRow("blank around") << " 1.2" << false;
        QTest::addRow("empty part") << "1..2" << false;
        QTest::addRow("trailing dot") << "1.2." << false;
        QTest::addRow("negative") << "-1.0" << false;
        QTest::addRow("part beyond int") << "99999999999.0" << false;
        QTest::addRow("non-ASCII digits") << QStringLiteral("\u0661.2") << false;
    }

    void versionParsing() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(VersionNumber::parse(text).has_value(), valid);
    }

    void feedFormat_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("notes");
        QTest::addRow("complete") << feed("1.2.0") << true << "Faster uploads.";
        QTest::addRow("without notes")
            << QByteArray("{\"version\":\"1.2.0\",\"downloadUrl\":\"https://a.example/d\"}") << true << "";
        QTest::addRow("unknown keys ignored") << QByteArray("{\"version\":\"1.2.0\",\"downloadUrl\":\"https:/"
                                                            "/a.example/d\",\"size\":3,\"notes\":null}")
                                              << true << "";
        QTest::addRow("version as number")
            << QByteArray("{\"version\":1.2,\"downloadUrl\":\"https://a.example/d\"}") << false << "";
        QTest::addRow("version with suffix") << feed("1.2.0-rc1") << false << "";
        QTest::addRow("notes not text")
            << QByteArray("{\"version\":\"1.2.0\",\"notes\":[\"a\"],\"downloadUrl\":\"https://a.example/d\"}")
            << false << "";
        QTest::addRow("no download address") << QByteArray("{\"version\":\"1.2.0\"}") << false << "";
        QTest::addRow("plain http download") << feed("1.2.0", "http://a.example/d") << false << "";
        QTest::addRow("local file download") << feed("1.2.0", "file:///usr/bin/xterm") << false << "";
        QTest::addRow("script download") << feed("1.2.0", "javascript:alert(1)") << false << "";
        QTest::addRow("download with credentials") << feed("1.2.0", "https://u:p@a.example/d") << false << "";
        QTest::addRow("https without host") << feed("1.2.0", "https:///d") << false << "";
        QTest::addRow("array") << QByteArray("[{\"version\":\"1.2.0\"}]") << false << "";
        QTest::addRow("truncated") << feed("1.2.0").chopped(3) << false << "";
    }

    void feedFormat() {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        QFETCH(QString, notes);
        try {
            const UpdateItem item = UpdateItem::fromFeedJson(json);
            QVERIFY2(valid, "accepted a feed that should be refused");
            QCOMPARE(item.version, QStringLiteral("1.2.0"));
            QCOMPARE(item.notes, notes);
            QCOMPARE(item.downloadUrl.scheme(), QStringLiteral("https"));
        } catch (const UpdateCheckError& error) {
            QVERIFY2(!valid, qPrintable(error.description()));
            QCOMPARE(error.reason(), Reason::Malformed);
        }
    }

    void scheduledFindSetsReminderWithoutWindow() {
        Fixture f;
        QVERIFY(f.server.listen());
        f.server.setAnswer(200, feed("2.0.0"));
        f.start(configuration(f.server.url(), 0ms));
        QSignalSpy available(f.updater.get(), &Updater::updateAvailableChanged);

        QTRY_VERIFY(f.updater->updateAvailable());
        QCOMPARE(available.count(), 1);
        QCOMPARE(f.log->windows, QStringList());
        QVERIFY(f.log->openedPages.isEmpty());
        // The reminder leaves the user free to check, which is how they act on it.
        QVERIFY(f.updater->canCheckForUpdates());
        QVERIFY(f.updater->controller().sessionInProgress());
    }

    void scheduledCheckOffersOnlyNewUnskippedVersions_data() {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("skipped");
        QTest::addColumn<bool>("reminds");
        QTest::addRow("same version") << "1.0.0"
                                      << "" << false;
        QTest::addRow("same version, shorter") << "1.0"
                                               << "" << false;
        QTest::addRow("older version") << "0.9.9"
                                       << "" << false;
        QTest::addRow("skipped version") << "2.0.0"
                                         << "2.0.0" << false;
        QTest::addRow("older than skipped") << "1.5.0"
                                            << "2.0.0" << false;
        QTest::addRow("newer than skipped") << "2.0.1"
                                            << "2.0.0" << true;
        QTest::addRow("unreadable skipped value") << "2.0.0"
                                                  << "junk" << true;
    }

    void scheduledCheckOffersOnlyNewUnskippedVersions() {
        QFETCH(QString, offered);
        QFETCH(QString, skipped);
        QFETCH(bool, reminds);
        Fixture f;
        QVERIFY(f.server.listen());
        f.server.setAnswer(200, feed(offered));
        if (!skipped.isEmpty())
            f.preferences.setData(UpdateController::skippedVersionKey, skipped.toUtf8());
        f.start(configuration(f.server.url(), 0ms));
        QSignalSpy available(f.updater.get(), &Updater::updateAvailableChanged);

        if (reminds) {
            QTRY_VERIFY(f.updater->updateAvailable());
        } else {
            QTRY_VERIFY(f.checkDone());
            QVERIFY(!f.updater->updateAvailable());
            QCOMPARE(available.count(), 0);
        }
        QCOMPARE(f.log->windows, QStringList());
    }

    void userCheckShowsItsWindows_data() {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("skipped");
        QTest::addColumn<QString>("window");
        QTest::addRow("newer version") << "2.0.0"
                                       << ""
                                       << "found 2.0.0";
        QTest::addRow("skipped version, when asked") << "2.0.0"
                                                     << "2.0.0"
                                                     << "found 2.0.0";
        QTest::addRow("same version") << "1.0.0"
                                      << ""
                                      << "up to date 1.0.0";
        QTest::addRow("older version") << "0.9"
                                       << ""
                                       << "up to date 1.0.0";
    }

    void userCheckShowsItsWindows() {
        QFETCH(QString, offered);
        QFETCH(QString, skipped);
        QFETCH(QString, window);
        Fixture f;
        QVERIFY(f.server.listen());
        f.server.setAnswer(200, feed(offered));
        if (!skipped.isEmpty())
            f.preferences.setData(UpdateController::skippedVersionKey, skipped.toUtf8());
        f.start(configuration(f.server.url()));
        QSignalSpy available(f.updater.get(), &Updater::updateAvailableChanged);

        f.updater->checkForUpdates();
        QTRY_VERIFY(f.checkDone());
        QCOMPARE(f.log->windows, (QStringList{QStringLiteral("checking"), window}));
        QVERIFY(!f.log->checkingOpen);
        // Only a scheduled find is the application's to announce.
        QCOMPARE(available.count(), 0);
        // "Remind Me Later" changes nothing stored.
        QCOMPARE(f.preferences.values.contains(UpdateController::skippedVersionKey), !skipped.isEmpty());
    }

    void brokenFeed_data() {
        QTest::addColumn<Breakage>("breakage");
        QTest::addColumn<Reason>("reason");
        QTest::addRow("not JSON") << Breakage::NotJson << Reason::Malformed;
        QTest::addRow("no version") << Breakage::NoVersion << Reason::Malformed;
        QTest::addRow("plain http download page") << Breakage::PlainHttpDownload << Reason::Malformed;
        QTest::addRow("too large, announced") << Breakage::TooLargeSized << Reason::TooLarge;
        QTest::addRow("too large, unannounced") << Breakage::TooLargeUnsized << Reason::TooLarge;
        QTest::addRow("server silent") << Breakage::Silent << Reason::TimedOut;
        QTest::addRow("server trickling bytes") << Breakage::Trickling << Reason::TimedOut;
        QTest::addRow("connection refused") << Breakage::Refused << Reason::Unreachable;
        QTest::addRow("server error") << Breakage::ServerFailure << Reason::ServerError;
        QTest::addRow("redirect to plain http") << Breakage::RedirectToPlainHttp << Reason::InsecureAddress;
        QTest::addRow("plain http feed address") << Breakage::PlainHttpFeed << Reason::InsecureAddress;
        QTest::addRow("loopback http not enabled")
            << Breakage::LoopbackHttpNotAllowed << Reason::InsecureAddress;
    }

    void brokenFeed() {
        QFETCH(Breakage, breakage);
        QFETCH(Reason, reason);

        // Asked for by the user: one error window with the reason's sentence.
        {
            Fixture f;
            QVERIFY(f.server.listen());
            f.start(breakFeed(breakage, f.server));
            f.updater->checkForUpdates();
            const QStringList expected{QStringLiteral("checking"),
                                       QStringLiteral("error ") + UpdateCheckError::message(reason)};
            QTRY_COMPARE(f.log->windows, expected);
            QTRY_VERIFY(f.updater->canCheckForUpdates());
            QVERIFY(!f.updater->updateAvailable());
            QVERIFY(!f.updater->controller().sessionInProgress());
        }
        // In the background: nothing at all, and the next check may start.
        {
            Fixture f;
            QVERIFY(f.server.listen());
            UpdateConfiguration c = breakFeed(breakage, f.server);
            c.firstCheckDelay = 0ms;
            f.start(c);
            QSignalSpy canCheck(f.updater.get(), &Updater::canCheckForUpdatesChanged);
            // The check starts (the flag drops) and ends (it comes back).
            QTRY_COMPARE(canCheck.count(), 2);
            QVERIFY(f.updater->canCheckForUpdates());
            QVERIFY(!f.updater->controller().sessionInProgress());
            QCOMPARE(f.log->windows, QStringList());
            QVERIFY(!f.updater->updateAvailable());
        }
    }

    void canCheckIsFalseWhileACheckRuns() {
        Fixture f;
        QVERIFY(f.server.listen());
        f.server.setAnswer(200, feed("1.0.0"));
        f.server.setBehaviour(FeedServer::Behaviour::Hold);
        f.start(configuration(f.server.url()));
        QVERIFY(f.updater->canCheckForUpdates());
        QSignalSpy canCheck(f.updater.get(), &Updater::canCheckForUpdatesChanged);

        f.updater->checkForUpdates();
        QVERIFY(!f.updater->canCheckForUpdates());
        QTRY_COMPARE(f.server.requestCount(), 1);
        // A second request while one runs is ignored, not queued.
        f.updater->checkForUpdates();
        QVERIFY(!f.updater->canCheckForUpdates());

        f.server.release();
        QTRY_VERIFY(f.updater->canCheckForUpdates());
        QCOMPARE(canCheck.count(), 2);
        QCOMPARE(f.server.requestCount(), 1);
        QCOMPARE(f.log->windows,
                 (QStringList{QStringLiteral("checking"), QStringLiteral("up to date 1.0.0")}));
    }

    void scheduledCheckAlsoClearsCanCheck() {
        Fixture f;
        QVERIFY(f.server.listen());
        f.server.setAnswer(200, feed("1.0.0"));
        f.server.setBehaviour(FeedServer::Behaviour::Hold);
        f.start(configuration(f.server.url(), 0ms));
        QTRY_COMPARE(f.server.requestCount(), 1);
        QVERIFY(!f.updater->canCheckForUpdates());
        f.server.release();
        QTRY_VERIFY(f.updater->canCheckForUpdates());
    }

    void canCheckIsFalseUntilTheUpdaterStarts() {
        MemoryPreferencesStore preferences;
        auto log = std::make_shared<RecordingUpdateUserInterface::Log>();
        UpdateController controller(false, configuration(QUrl(QStringLiteral("https://127.0.0.1:1/feed"))),
                                    preferences, std::make_unique<RecordingUpdateUserInterface>(log),
                                    nullptr);
        QSignalSpy changed(&controller, &UpdateController::canCheckForUpdatesChanged);
        QVERIFY(!controller.canCheckForUpdates());
        controller.checkForUpdates();
        QCOMPARE(log->windows, QStringList());

        controller.startUpdater();
        QVERIFY(controller.canCheckForUpdates());
        controller.startUpdater();
        QCOMPARE(changed.count(), 1);
    }

    void sessionEndClearsReminder_data() {
        QTest::addColumn<Choice>("choice");
        QTest::addColumn<bool>("remindsAgain");
        QTest::addRow("download") << Choice::Download << true;
        QTest::addRow("remind me later") << Choice::RemindMeLater << true;
        QTest::addRow("skip this version") << Choice::SkipThisVersion << false;
    }

    void sessionEndClearsReminder() {
        QFETCH(Choice, choice);
        QFETCH(bool, remindsAgain);
        Fixture f;
        QVERIFY(f.server.listen());
        f.server.setAnswer(200, feed("2.0.0"));
        UpdateConfiguration c = configuration(f.server.url(), 0ms);
        c.checkInterval = 50ms;
        f.start(c);
        f.log->choice = choice;

        QTRY_VERIFY(f.updater->updateAvailable());
        // The next scheduled find may bring the reminder back 50 ms later, so every change is kept.
        QList<bool> available;
        QObject recording; // goes before the list does
        QObject::connect(f.updater.get(), &Updater::updateAvailableChanged, &recording,
                         [&] { available << f.updater->updateAvailable(); });
        f.updater->checkForUpdates();
        QTRY_COMPARE(f.log->windows,
                     (QStringList{QStringLiteral("checking"), QStringLiteral("found 2.0.0")}));
        QTRY_VERIFY(!available.isEmpty());
        QCOMPARE(available.first(), false);

        if (choice == Choice::Download)
            QCOMPARE(f.log->openedPages,
                     (QList<QUrl>{QUrl(QStringLiteral("https://ferrywick.app/download"))}));
        else
            QVERIFY(f.log->openedPages.isEmpty());
        QCOMPARE(f.preferences.data(UpdateController::skippedVersionKey),
                 choice == Choice::SkipThisVersion ? std::optional(QByteArray("2.0.0")) : std::nullopt);

        // The reminder comes back only with the next scheduled find, and never for a skipped version.
        const int requestsAfterSession = f.server.requestCount();
        if (remindsAgain) {
            QTRY_VERIFY(f.updater->updateAvailable());
        } else {
            QTRY_VERIFY(f.server.requestCount() >= requestsAfterSession + 2);
            QVERIFY(!f.updater->updateAvailable());
        }
        QCOMPARE(f.log->windows.size(), 2);
    }

    void updateWindowButtons_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<Choice>("choice");
        QTest::addRow("Download") << "Download" << Choice::Download;
        QTest::addRow("Skip This Version") << "Skip This Version" << Choice::SkipThisVersion;
        QTest::addRow("Remind Me Later") << "Remind Me Later" << Choice::RemindMeLater;
        QTest::addRow("window closed") << "" << Choice::RemindMeLater;
    }

    void updateWindowButtons() {
        QFETCH(QString, button);
        QFETCH(Choice, choice);
        WidgetsUpdateUserInterface ui;
        const UpdateItem update{QStringLiteral("2.0.0"),
                                QStringLiteral("<b>bold</b> <img src=\"https://x/y.png\">"),
                                QUrl(QStringLiteral("https://ferrywick.app/download"))};
        QCoro::Task<Choice> shown = ui.showUpdateFound(update, QStringLiteral("1.0.0"));

        auto* dialog = visibleTopLevel<UpdateFoundDialog>();
        QVERIFY(dialog);
        // Notes from the feed are shown as the characters they are, never as markup.
        auto* notes = dialog->findChild<QPlainTextEdit*>(QStringLiteral("releaseNotes"));
        QVERIFY(notes);
        QCOMPARE(notes->toPlainText(), update.notes);

        if (button.isEmpty()) {
            dialog->close();
        } else {
            QPushButton* target = nullptr;
            for (QPushButton* candidate : dialog->findChildren<QPushButton*>()) {
                if (candidate->text() == button)
                    target = candidate;
            }
            QVERIFY(target);
            target->click();
        }
        QCOMPARE(QCoro::waitFor(shown), choice);
        QTRY_VERIFY(!visibleTopLevel<UpdateFoundDialog>());
    }

    void cancellingTheCheckingWindowEndsQuietly() {
        FeedServer server;
        QVERIFY(server.listen());
        server.setBehaviour(FeedServer::Behaviour::Hold);
        MemoryPreferencesStore preferences;
        Updater updater(preferences, configuration(server.url()),
                        std::make_unique<WidgetsUpdateUserInterface>());

        updater.checkForUpdates();
        QTRY_COMPARE(server.requestCount(), 1);
        auto* checking = visibleTopLevel<QProgressDialog>();
        QVERIFY(checking);
        QVERIFY(!updater.canCheckForUpdates());
        auto* cancel = checking->findChild<QPushButton*>();
        QVERIFY(cancel);
        cancel->click();

        QTRY_VERIFY(updater.canCheckForUpdates());
        QVERIFY(!updater.controller().sessionInProgress());
        QTRY_VERIFY(!visibleTopLevel<QProgressDialog>());
        QVERIFY(!visibleTopLevel<QMessageBox>());
    }

    void errorWindowShowsTheSentence() {
        FeedServer server;
        QVERIFY(server.listen());
        server.setAnswer(200, "{");
        MemoryPreferencesStore preferences;
        Updater updater(preferences, configuration(server.url()),
                        std::make_unique<WidgetsUpdateUserInterface>());

        updater.checkForUpdates();
        QMessageBox* box = nullptr;
        QTRY_VERIFY((box = visibleTopLevel<QMessageBox>()));
        QCOMPARE(box->informativeText(), UpdateCheckError::message(Reason::Malformed));
        QVERIFY(!visibleTopLevel<QProgressDialog>());
        QVERIFY(!updater.canCheckForUpdates());
        box->button(QMessageBox::Ok)->click();
        QTRY_VERIFY(updater.canCheckForUpdates());
    }
};

QTEST_MAIN(UpdateTest)
#include "UpdateTest.moc"
