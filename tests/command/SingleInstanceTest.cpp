#include "SingleInstance.h"
#include "InstanceReply.h"
#include "InstanceRequest.h"
#include "UnixSocket.h"

#include <QCoroSignal>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// Holds a request open until the test lets it go.
class Gate : public QObject {
    Q_OBJECT
signals:
    void opened();
};

// The instance socket in one process: who becomes the instance, and what one connection may
// make it buffer.
class SingleInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(m_folder.isValid()); }

    // A socket file nobody listens on is what a crashed instance leaves; the next start takes
    // its place. A live one is never replaced.
    void leftoverSocketIsReplacedButALiveOneIsNot() {
        const QString path = socketPath(QStringLiteral("leftover"));
        {
            sockaddr_un address{};
            QVERIFY(UnixSocket::address(path, address));
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
            ::close(fd);
        }
        SingleInstance first(path);
        QCOMPARE(first.claim(), SingleInstance::Role::primary);
        // Open to its user alone, from the moment it is bound.
        QCOMPARE(QFileInfo(path).permissions() & 0x0077, QFile::Permissions());

        QSignalSpy activated(&first, &SingleInstance::activationRequested);
        {
            SingleInstance second(path);
            QCOMPARE(second.claim(), SingleInstance::Role::secondary);
        }
        QVERIFY(activated.wait(10000));
        QVERIFY(QFileInfo::exists(path));
        SingleInstance third(path);
        QCOMPARE(third.claim(), SingleInstance::Role::secondary);
    }

    // Lines sent on while a request is being answered are buffered only up to one line's worth.
    void bufferIsCappedWhileARequestRuns() {
        SingleInstance instance(socketPath(QStringLiteral("capped")));
        Gate gate;
        int started = 0;
        instance.setRequestHandler([&](InstanceRequest) -> QCoro::Task<InstanceReply> {
            ++started;
            co_await qCoro(&gate, &Gate::opened);
            co_return InstanceReply::success();
        });
        QCOMPARE(instance.claim(), SingleInstance::Role::primary);

        QLocalSocket client;
        client.connectToServer(socketPath(QStringLiteral("capped")));
        QVERIFY(client.waitForConnected(5000));
        QByteArray received;
        connect(&client, &QLocalSocket::readyRead, &client, [&] { received += client.readAll(); });
        QSignalSpy closed(&client, &QLocalSocket::disconnected);
        client.write(R"({"version":1,"command":"status"})"
                     "\n");
        QTRY_COMPARE(started, 1);
        client.write(QByteArray(InstanceRequest::maxLineBytes + (1 << 20), 'x'));
        // Cut off while the first request is still held open.
        QVERIFY(closed.wait(30000));
        QCOMPARE(QJsonDocument::fromJson(received).object().value("message").toString(),
                 QStringLiteral("The request is too long."));
        QCOMPARE(started, 1);
        emit gate.opened();
        QCOMPARE(started, 1);
    }

    // Replies that are ready at once do not nest: a hundred thousand waiting lines are answered
    // one after the other, in order.
    void manyWaitingLinesAreAnsweredInTurn() {
        const QString path = socketPath(QStringLiteral("many"));
        SingleInstance instance(path);
        Gate gate;
        bool held = false;
        instance.setRequestHandler([&](InstanceRequest request) -> QCoro::Task<InstanceReply> {
            if (request.command == InstanceRequest::Command::off && !held) {
                held = true;
                co_await qCoro(&gate, &Gate::opened);
            }
            co_return InstanceReply::success();
        });
        QCOMPARE(instance.claim(), SingleInstance::Role::primary);

        QLocalSocket client;
        client.connectToServer(path);
        QVERIFY(client.waitForConnected(5000));
        const QByteArray first = R"({"version":1,"command":"off"})"
                                 "\n";
        const QByteArray line = R"({"version":1,"command":"status"})"
                                "\n";
        constexpr int count = 100000;
        client.write(first);
        QTRY_VERIFY(held);
        client.write(line.repeated(count));
        // All of them wait in the instance's buffer before the first reply lets them go.
        QTRY_COMPARE_WITH_TIMEOUT(instance.waitingBytes(), qsizetype(line.size()) * count, 30000);
        int replies = 0;
        connect(&client, &QLocalSocket::readyRead, &client, [&] {
            while (client.canReadLine()) {
                if (QJsonDocument::fromJson(client.readLine()).object().value("ok").toBool())
                    ++replies;
            }
        });
        emit gate.opened();
        QTRY_COMPARE_WITH_TIMEOUT(replies, count + 1, 60000);
    }

    // A client may go at any point of an exchange. The instance lets go of the connection and
    // what it sent, survives writing to a reader that has gone, and serves the next client.
    void clientThatLeavesEarlyIsLetGo_data() {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<bool>("heldOpen");
        // What the instance holds of it when it leaves: the unfinished line.
        QTest::addColumn<qsizetype>("unread");
        const QByteArray status = R"({"version":1,"command":"status"})"
                                  "\n";
        QTest::newRow("half a line") << status.left(10) << false << qsizetype(10);
        QTest::newRow("while its request is answered") << status + status.left(10) << true << qsizetype(10);
        QTest::newRow("replies never read") << status.repeated(20000) << false << qsizetype(-1);
    }

    void clientThatLeavesEarlyIsLetGo() {
        QFETCH(QByteArray, sent);
        QFETCH(bool, heldOpen);
        QFETCH(qsizetype, unread);
        const QString path = socketPath(QStringLiteral("leaving"));
        SingleInstance instance(path);
        Gate gate;
        int started = 0;
        instance.setRequestHandler([&](InstanceRequest) -> QCoro::Task<InstanceReply> {
            if (++started == 1 && heldOpen)
                co_await qCoro(&gate, &Gate::opened);
            co_return InstanceReply::success();
        });
        QCOMPARE(instance.claim(), SingleInstance::Role::primary);
        {
            QLocalSocket client;
            client.connectToServer(path);
            QVERIFY(client.waitForConnected(5000));
            client.write(sent);
            QVERIFY(client.waitForBytesWritten(5000));
            if (heldOpen)
                QTRY_COMPARE(started, 1);
            if (unread >= 0)
                QTRY_COMPARE(instance.waitingBytes(), unread);
            client.abort();
        }
        QTRY_COMPARE(instance.waitingBytes(), 0);
        emit gate.opened();

        QLocalSocket next;
        next.connectToServer(path);
        QVERIFY(next.waitForConnected(5000));
        next.write(R"({"version":1,"command":"status"})"
                   "\n");
        QTRY_VERIFY(next.canReadLine());
        QVERIFY(QJsonDocument::fromJson(next.readLine()).object().value("ok").toBool());
    }

    // Without a session runtime folder the socket goes where no other user can make the folder
    // first: inside the user's own cache folder, not under a fixed name in /tmp.
    void socketWithoutRuntimeDirIsInTheUsersCache() {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray cacheHome = qgetenv("XDG_CACHE_HOME");
        const auto restore = qScopeGuard([&] {
            qputenv("XDG_RUNTIME_DIR", runtime);
            qputenv("XDG_CACHE_HOME", cacheHome);
        });
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_folder.filePath(QStringLiteral("cache"))));
        const QString path = SingleInstance::defaultSocketPath();
        QCOMPARE(path, m_folder.filePath(QStringLiteral("cache/Ferrywick/runtime/ferrywick.socket")));
        QCOMPARE(QFileInfo(QFileInfo(path).path()).permissions() & 0x0077, QFile::Permissions());
        SingleInstance instance(path);
        QCOMPARE(instance.claim(), SingleInstance::Role::primary);
    }

private:
    QString socketPath(const QString& name) const {
        return m_folder.filePath(name + QStringLiteral(".socket"));
    }

    QTemporaryDir m_folder;
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
