#include "HeadlessSway.h"
#include "StateFixture.h"
#include "TestImages.h"
#include "WaylandDataControlPasteboard.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

// Paste mode on a Wayland desktop with no window of ours: another program copies with
// wl-copy, the state uploads through our data-control client, and wl-paste reads the path.
class WaylandPasteModeTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_home;
    HeadlessSway m_sway;
    SshServer m_server;
    std::unique_ptr<WaylandDataControlPasteboard> m_pasteboard;
    std::unique_ptr<StateUnderTest> m_f;

    // Both programs talk to the compositor, which asks this very process for the data:
    // wait with the event loop running.
    QByteArray runClient(const QString& program, const QStringList& arguments, const QByteArray& input = {}) {
        QProcess process;
        process.setProcessEnvironment(m_sway.environment());
        QSignalSpy finished(&process, &QProcess::finished);
        process.start(program, arguments);
        if (!process.waitForStarted())
            return {};
        process.write(input);
        process.closeWriteChannel();
        if (!finished.wait(10000))
            process.kill();
        return process.readAllStandardOutput();
    }

private slots:
    void initTestCase() {
        useTemporaryHome(m_home);
        if (!m_sway.start())
            QSKIP(qPrintable("headless sway cannot run here: " + m_sway.errorString()));
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        m_pasteboard = WaylandDataControlPasteboard::connectTo(m_sway.socketPath());
        QVERIFY(m_pasteboard);
        m_f = std::make_unique<StateUnderTest>(*m_pasteboard, &m_server, m_home.filePath("config"));
        m_f->state->start();
    }

    void cleanupTestCase() {
        m_f.reset();
        m_pasteboard.reset();
    }

    void copiedImageBecomesRemotePath() {
        AppState& state = *m_f->state;
        state.selectHost(m_server.hostAlias());
        state.setOn(true);
        QTRY_VERIFY_WITH_TIMEOUT(state.isOn() && !state.isConnecting(), 30000);

        const QByteArray image = pngBytes(Qt::darkCyan);
        const qint64 count = m_pasteboard->changeCount();
        runClient("wl-copy", {"--type", "image/png"}, image);
        QTRY_VERIFY(m_pasteboard->changeCount() > count);
        QTRY_COMPARE_WITH_TIMEOUT(state.transferPulseID(), 1, 30000);
        const QString remote = state.lastUpload()->remotePath;
        QCOMPARE(QString::fromUtf8(runClient("wl-paste", {"--no-newline"})), remote);
        QCOMPARE(m_server.runRemote("cat '" + remote + "'").standardOutput, image);
    }
};

QTEST_GUILESS_MAIN(WaylandPasteModeTest)
#include "WaylandPasteModeTest.moc"
