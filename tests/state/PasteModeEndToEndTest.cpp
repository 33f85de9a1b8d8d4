#include "StateFixture.h"
#include "TestImages.h"
#include "XcbPasteboard.h"
#include "XcbStallingOwner.h"

#include <QBuffer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

// The whole road of a copied image on a real X server: another program copies, the
// state uploads to a real server, and the remote path can be pasted elsewhere.
class PasteModeEndToEndTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_home;
    SshServer m_server;
    std::unique_ptr<XcbPasteboard> m_pasteboard;
    std::unique_ptr<StateUnderTest> m_f;
    QList<QProcess*> m_owners;

    // xclip stays in the background serving the selection until another owner takes it.
    void copyWithXclip(const QByteArray& data, const QString& type) {
        const qint64 count = m_pasteboard->changeCount();
        auto* xclip = new QProcess(this);
        xclip->start("xclip", {"-selection", "clipboard", "-t", type, "-i"});
        QVERIFY(xclip->waitForStarted());
        xclip->write(data);
        xclip->closeWriteChannel();
        m_owners << xclip;
        QTRY_VERIFY(m_pasteboard->changeCount() > count);
    }

    QString readClipboardText() {
        // Wait with the event loop running: the owner xclip asks may be this very process.
        QProcess xclip;
        QSignalSpy finished(&xclip, &QProcess::finished);
        xclip.start("xclip", {"-selection", "clipboard", "-o"});
        if (!finished.wait(5000))
            xclip.kill();
        return QString::fromUtf8(xclip.readAllStandardOutput());
    }

    int uploadsSoFar() const { return m_f->state->transferPulseID(); }

private slots:
    void initTestCase() {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (DISPLAY)");
        useTemporaryHome(m_home);
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        // A time limit far beyond the test's waits: nothing may depend on an owner timing out.
        m_pasteboard = XcbPasteboard::connectTo(QString(), {.timeout = std::chrono::minutes(5)});
        QVERIFY(m_pasteboard);
        m_f = std::make_unique<StateUnderTest>(*m_pasteboard, &m_server, m_home.filePath("config"));
        m_f->state->start();
    }

    void cleanupTestCase() {
        for (QProcess* owner : std::as_const(m_owners))
            owner->kill();
        m_f.reset();
    }

    void copiedImageBecomesRemotePath() {
        const QByteArray before = pngBytes(Qt::gray);
        const qint64 changes = m_pasteboard->changeCount();
        copyWithXclip(before, "image/png");
        // With paste mode off only the change is noticed; the image itself is never fetched.
        QTRY_VERIFY(m_pasteboard->changeCount() > changes);
        QVERIFY(m_pasteboard->pngData().isEmpty());

        AppState& state = *m_f->state;
        state.selectHost(m_server.hostAlias());
        state.setOn(true);
        QTRY_VERIFY_WITH_TIMEOUT(state.isOn() && !state.isConnecting(), 30000);

        const QByteArray a = pngBytes(Qt::red);
        copyWithXclip(a, "image/png");
        QTRY_COMPARE_WITH_TIMEOUT(uploadsSoFar(), 1, 30000); // the gray image at start is never sent
        const QString remote = state.lastUpload()->remotePath;
        QTRY_COMPARE_WITH_TIMEOUT(readClipboardText(), remote, 10000);
        QCOMPARE(m_server.runRemote("cat '" + remote + "'").standardOutput, a);
    }

    void eachDistinctImageOnce() {
        AppState& state = *m_f->state;
        const QByteArray a = pngBytes(Qt::red);
        const QByteArray b = pngBytes(Qt::blue);
        const int start = uploadsSoFar();

        QSignalSpy statusChanges(&state, &AppState::statusTextChanged);
        copyWithXclip(a, "image/png"); // the same image again
        copyWithXclip("some text", "UTF8_STRING");
        copyWithXclip(a, "image/png");
        // The watcher looks at each change from a queued call and starts an upload from
        // there, announcing it at once: once those calls have run, nothing may have started.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(statusChanges.count(), 0);
        QCOMPARE(uploadsSoFar(), start);

        copyWithXclip(b, "image/png");
        QTRY_COMPARE_WITH_TIMEOUT(uploadsSoFar(), start + 1, 30000);
        copyWithXclip(a, "image/png");
        QTRY_COMPARE_WITH_TIMEOUT(uploadsSoFar(), start + 2, 30000);
        QCOMPARE(state.statusText(), QStringLiteral("Uploaded and copied remote path."));
    }

    // A program that takes the clipboard and never answers holds up nothing: the next image
    // becomes a path as usual.
    void ownerThatNeverAnswers() {
        AppState& state = *m_f->state;
        const int start = uploadsSoFar();
        XcbStallingOwner stalled;
        QVERIFY(stalled.takeClipboard());
        QTRY_VERIFY(m_pasteboard->isFetching());

        const QByteArray c = pngBytes(Qt::darkGreen);
        copyWithXclip(c, "image/png");
        QTRY_COMPARE_WITH_TIMEOUT(uploadsSoFar(), start + 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(readClipboardText(), state.lastUpload()->remotePath, 10000);
    }
};

QTEST_MAIN(PasteModeEndToEndTest)
#include "PasteModeEndToEndTest.moc"
