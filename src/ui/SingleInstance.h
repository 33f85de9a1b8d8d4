#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One Ferrywick per user: the first process listens on a socket in the user's
// private runtime folder; a later launch asks it to show its window and leaves.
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

    QString errorString() const { return m_errorString; }

signals:
    void activationRequested();

private:
    bool activateRunning();
    bool listen();

    QString m_socketPath;
    QLocalServer* m_server = nullptr;
    QString m_errorString;
};
