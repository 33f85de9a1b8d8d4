#pragma once

#include "InstanceRequest.h"

#include <QString>
#include <QStringList>

// What the program was asked on its command line: start (or show) the window, print
// help or version, or send a command to the running instance.
struct CommandLine {
    enum class Action { launch, help, version, command, usageError };

    Action action = Action::launch;
    InstanceRequest request;
    bool json = false; // status: print JSON
    QString error;     // usageError: the sentence
    QString helpText;  // help

    // arguments[0] is the program. Needs a QCoreApplication for the help text.
    static CommandLine parse(const QStringList& arguments);
};
