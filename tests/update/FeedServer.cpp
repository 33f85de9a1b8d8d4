#include "FeedServer.h"

#include <QHostAddress>

FeedServer::FeedServer(QObject* parent)
    : QObject(parent) {
    connect(&m_server, &QTcpServer::newConnection, this, &FeedServer::onNewConnection);
}

bool FeedServer::listen() {
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QUrl FeedServer::url() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1/updates/linux.json").arg(m_server.serverPort()));
}

QUrl FeedServer::refusedUrl() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1/updates/linux.json").arg(port));
}

void FeedServer::setAnswer(int status, QByteArray body, QList<QByteArray> extraHeaders) {
    m_status = status;
    m_body = std::move(body);
    m_extraHeaders = std::move(extraHeaders);
}

void FeedServer::release() {
    for (const QPointer<QTcpSocket>& socket : std::exchange(m_held, {})) {
        if (socket)
            answer(socket, true);
    }
}

void FeedServer::onNewConnection() {
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_received.remove(socket);
            socket->deleteLater();
        });
    }
}

void FeedServer::onReadyRead(QTcpSocket* socket) {
    // Requests are GETs without a body: the blank line ends each one.
    QByteArray& received = m_received[socket];
    received += socket->readAll();
    if (!received.contains("\r\n\r\n"))
        return;
    m_received.remove(socket);
    ++m_requestCount;

    switch (m_behaviour) {
    case Behaviour::Answer:
        answer(socket, true);
        break;
    case Behaviour::Unsized:
        answer(socket, false);
        break;
    case Behaviour::Hold:
        m_held.append(socket);
        break;
    case Behaviour::Trickle: {
        socket->write(head(false));
        auto* drip = new QTimer(socket);
        connect(drip, &QTimer::timeout, socket, [socket] { socket->write(" "); });
        drip->start(20);
        break;
    }
    }
}

void FeedServer::answer(QTcpSocket* socket, bool withLength) {
    socket->write(head(withLength));
    socket->write(m_body);
    socket->disconnectFromHost();
}

QByteArray FeedServer::head(bool withLength) const {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(m_status) + " Status\r\n";
    head += "Content-Type: application/json\r\nConnection: close\r\n";
    if (withLength)
        head += "Content-Length: " + QByteArray::number(m_body.size()) + "\r\n";
    for (const QByteArray& header : m_extraHeaders)
        head += header + "\r\n";
    return head + "\r\n";
}
