#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

// A bare HTTP/1.1 server on 127.0.0.1 that serves one prepared answer to every
// request, or misbehaves in one of the ways a real server can.
class FeedServer : public QObject {
    Q_OBJECT

public:
    enum class Behaviour {
        Answer,  // status, headers and body, then close
        Unsized, // like Answer, without Content-Length: the body ends when the connection closes
        Hold,    // read the request, answer nothing until release()
        Trickle, // send the head and then one byte of body every 20 ms, forever
    };

    explicit FeedServer(QObject* parent = nullptr);

    bool listen();
    QUrl url() const;
    // An address on 127.0.0.1 where nothing listens.
    static QUrl refusedUrl();

    void setAnswer(int status, QByteArray body, QList<QByteArray> extraHeaders = {});
    void setBehaviour(Behaviour behaviour) { m_behaviour = behaviour; }
    // Answers every request held so far, as Answer would.
    void release();

    int requestCount() const { return m_requestCount; }

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void answer(QTcpSocket* socket, bool withLength);
    QByteArray head(bool withLength) const;

    QTcpServer m_server;
    Behaviour m_behaviour = Behaviour::Answer;
    int m_status = 200;
    QByteArray m_body;
    QList<QByteArray> m_extraHeaders;
    QList<QPointer<QTcpSocket>> m_held;
    QHash<QTcpSocket*, QByteArray> m_received;
    int m_requestCount = 0;
};
