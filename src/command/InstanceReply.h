#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The running instance's answer to one request: a single line of JSON with "version",
// "ok" and, on failure, the sentence for the user in "message".
struct InstanceReply {
    struct Status {
        QString host;           // empty when none is chosen
        bool pasteMode = false; // on
        QString connectionPhase;
        QString lastUploadPath; // empty when there is none
        QString statusText;
        QString statusKind;
        // Images kept for a retry, for any host.
        int waiting = 0;
        // The folder whose new screenshots are uploaded; empty when none is watched.
        QString watchedFolder;
        // False while that folder is waited for (it does not exist yet).
        bool watchedFolderExists = false;

        QJsonObject toJson() const;
        static std::optional<Status> fromJson(const QJsonObject& object);
        bool operator==(const Status&) const = default;
    };

    // One file of an upload: where it went, or why it did not.
    struct FileResult {
        QString file;
        QString remotePath; // empty when it failed
        QString error;

        bool operator==(const FileResult&) const = default;
    };

    bool ok = false;
    QString message;
    std::optional<Status> status;
    QList<FileResult> files;
    QString remotePath; // copy-last: the path now on the clipboard

    static InstanceReply success() { return {true, {}, std::nullopt, {}, {}}; }
    static InstanceReply failure(QString message) {
        return {false, std::move(message), std::nullopt, {}, {}};
    }

    QByteArray toLine() const;
    // Empty when the line is not a reply of this protocol version.
    static std::optional<InstanceReply> fromLine(const QByteArray& line);

    bool operator==(const InstanceReply&) const = default;
};
