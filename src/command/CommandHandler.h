#pragma once

#include "InstanceReply.h"
#include "InstanceRequest.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>

class AppState;

// Carries out the command line's requests on the running program's state, the same
// way the power button, the host picker, a drop and the tray menu do, and waits for
// the outcome so the command can report it.
class CommandHandler {
public:
    explicit CommandHandler(AppState& state);

    QCoro::Task<InstanceReply> handle(InstanceRequest request);

    InstanceReply::Status status() const;

private:
    QCoro::Task<InstanceReply> turnOn(QString host);
    InstanceReply turnOff();
    QCoro::Task<InstanceReply> upload(QStringList files);
    InstanceReply copyLast();
    QCoro::Task<InstanceReply> retry();
    // Until the connection test of paste mode ends; false when the state is gone.
    QCoro::Task<bool> connectionSettled();

    QPointer<AppState> m_state;
};
