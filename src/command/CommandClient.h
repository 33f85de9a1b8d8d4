#pragma once

#include "CommandLine.h"
#include "InstanceReply.h"

#include <QString>

#include <cstdio>
#include <optional>

// The command-line side of the instance socket: sends one command to the running
// Ferrywick, starting it first for the commands that need it running, and reports the
// reply on stdout/stderr with the exit status.
class CommandClient {
public:
    CommandClient(QString socketPath, QString programPath, FILE* out = stdout, FILE* err = stderr);

    // The exit status.
    int run(const CommandLine& commandLine);

private:
    enum class Exchange { answered, notRunning, failed };
    Exchange exchange(const InstanceRequest& request, InstanceReply& reply);
    // Starts the program in the background and waits until it listens.
    bool startProgram();
    int report(const CommandLine& commandLine, const InstanceReply& reply);
    void printError(const QString& sentence);

    QString m_socketPath;
    QString m_programPath;
    FILE* m_out;
    FILE* m_err;
    QString m_failure; // why the last exchange or start failed
};
