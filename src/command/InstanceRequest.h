#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

// One request to the running instance: a single line of JSON such as
// {"version":1,"command":"on","host":"build-box"}. Every field is checked, because
// anything that can open the socket can send anything.
struct InstanceRequest {
    static constexpr int protocolVersion = 1;
    // Longer lines are not read at all; a thousand long paths fit with room to spare.
    static constexpr qsizetype maxLineBytes = 4 * 1024 * 1024;
    // More than a drop or a shell glob names in practice; each file costs a check and a reply line.
    static constexpr qsizetype maxFiles = 10000;

    enum class Command { activate, on, off, toggle, upload, status, copyLast, retry };

    Command command = Command::activate;
    QString host;      // on: switch to this host first; empty keeps the chosen one
    QStringList files; // upload: absolute paths

    // The request as one line, newline included.
    QByteArray toLine() const;
    // The request, or the sentence that says what is wrong with the line.
    static std::variant<InstanceRequest, QString> fromLine(const QByteArray& line);

    static QString nameOf(Command command);
    static std::optional<Command> commandNamed(const QString& name);

    bool operator==(const InstanceRequest&) const = default;
};
