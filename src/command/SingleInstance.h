#pragma once

#include "InstanceReply.h"
#include "InstanceRequest.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>

class QSocketNotifier;

// One Ferrywick per user: the process that holds the lock beside the socket listens on it, in
// the user's private runtime folder; a later launch asks it to show its window and leaves.
// Commands from the command line arrive on the same socket, one JSON line each
// (InstanceRequest), and get one line back (InstanceReply).
class SingleInstance : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(QString socketPath = defaultSocketPath(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // $XDG_RUNTIME_DIR/ferrywick.socket, or the same name in the private temporary
    // folder when there is no runtime folder; empty when no private folder can be had.
    static QString defaultSocketPath();

    enum class Role {
        primary,   // this process is the one instance and listens for later launches
        secondary, // a running instance took the request to show itself
        alone,     // no socket could be had: this process runs without the guard
    };

    Role claim();

    // Asks a running instance on socketPath to show its window, with nothing of Qt's
    // application set up: a second launch can leave before it connects to the display.
    // False when nobody took the request; claim() then decides as usual.
    static bool askRunningToShow(const QString& socketPath);

    // Answers every request but "activate", which emits activationRequested().
    using RequestHandler = std::function<QCoro::Task<InstanceReply>(InstanceRequest)>;
    void setRequestHandler(RequestHandler handler) { m_handler = std::move(handler); }

    QString errorString() const { return m_errorString; }

    // What the open connections sent that waits to be read, over all of them.
    qsizetype waitingBytes() const;

signals:
    void activationRequested();

private:
    enum class Lock { taken, held, unavailable };
    Lock takeLock();
    void releaseLock();
    bool activateRunning();
    bool listen();
    void stopListening();

    // One client: its descriptor, what it sent that is not yet taken, and what waits to go to it.
    struct Connection;
    using ConnectionId = quint64;
    Connection* connection(ConnectionId id) const;
    void acceptConnections();
    void receive(ConnectionId id);
    void readRequests(ConnectionId id);
    void send(Connection& connection, const QByteArray& bytes);
    // Writes what it can of the waiting bytes; drops them when the reader has gone.
    void flush(Connection& connection);
    void onWritable(ConnectionId id);
    // Ends a connection that sent more than a line's worth: one reply, then nothing more is kept.
    void cutOff(Connection& connection);
    void closeConnection(ConnectionId id);
    QCoro::Task<> answer(ConnectionId id, InstanceRequest request);

    QString m_socketPath;
    // The instance lock beside the socket, held by the running instance for its whole life.
    int m_lockFd = -1;
    int m_listenFd = -1;
    QSocketNotifier* m_listenNotifier = nullptr;
    QString m_errorString;
    RequestHandler m_handler;
    ConnectionId m_nextConnection = 1;
    // A request being answered finds its connection here by number, if it is still open.
    std::map<ConnectionId, std::unique_ptr<Connection>> m_connections;
};
