#pragma once

#include <QByteArray>
#include <QObject>

#include <chrono>

class QSocketNotifier;

// Hands bytes to another program through a descriptor it gave us, without ever blocking the
// event loop: writes what fits, waits for room, closes the descriptor when done, when the
// reader goes away, or at the time limit. Deletes itself afterwards.
class PipeWriter final : public QObject {
    Q_OBJECT

public:
    // Takes ownership of fd.
    static void start(int fd, QByteArray bytes, std::chrono::milliseconds limit, QObject* parent);
    ~PipeWriter() override;

private:
    PipeWriter(int fd, QByteArray bytes, std::chrono::milliseconds limit, QObject* parent);
    // Returns true once nothing is left to write or writing cannot go on.
    bool writeSome();
    void finish();

    int m_fd;
    QByteArray m_bytes;
    qsizetype m_written = 0;
    QSocketNotifier* m_notifier = nullptr;
};
