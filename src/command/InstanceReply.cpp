/*
 * Converts a reply to its line of JSON and back: toLine() writes it and fromLine() reads it, with
 * Status having a pair of its own for the nested object. Status::toJson() also produces what
 * "status --json" prints, so renaming one of its keys changes both the protocol and the output
 * users see. Texts whose emptiness means "none" are written as null or left out, and both read
 * back as empty strings.
 */
#include "InstanceReply.h"

#include "InstanceRequest.h"

#include <QJsonArray>
#include <QJsonDocument>

QJsonObject InstanceReply::Status::toJson() const {
    // Null stands for "no host", "no upload" and "no folder", which spares a reader the test for
    // an empty text.
    return {
        {QStringLiteral("host"), host.isEmpty() ? QJsonValue() : QJsonValue(host)},
        {QStringLiteral("pasteMode"), pasteMode},
        {QStringLiteral("connectionPhase"), connectionPhase},
        {QStringLiteral("lastUploadPath"),
         lastUploadPath.isEmpty() ? QJsonValue() : QJsonValue(lastUploadPath)},
        {QStringLiteral("statusText"), statusText},
        {QStringLiteral("statusKind"), statusKind},
        {QStringLiteral("waiting"), waiting},
        {QStringLiteral("watchedFolder"), watchedFolder.isEmpty() ? QJsonValue() : QJsonValue(watchedFolder)},
        {QStringLiteral("watchedFolderExists"), watchedFolderExists},
    };
}

std::optional<InstanceReply::Status> InstanceReply::Status::fromJson(const QJsonObject& object) {
    const QJsonValue pasteMode = object.value(QStringLiteral("pasteMode"));
    const QJsonValue phase = object.value(QStringLiteral("connectionPhase"));
    const QJsonValue text = object.value(QStringLiteral("statusText"));
    // Only these three are required. The others fall back to an empty text, 0 or false, so an
    // object with just these three still gives a Status, with nothing waiting and no folder
    // watched.
    if (!pasteMode.isBool() || !phase.isString() || !text.isString())
        return std::nullopt;
    // Filled by position: the order must follow the declaration of the fields.
    return Status{object.value(QStringLiteral("host")).toString(),
                  pasteMode.toBool(),
                  phase.toString(),
                  object.value(QStringLiteral("lastUploadPath")).toString(),
                  text.toString(),
                  object.value(QStringLiteral("statusKind")).toString(),
                  object.value(QStringLiteral("waiting")).toInt(),
                  object.value(QStringLiteral("watchedFolder")).toString(),
                  object.value(QStringLiteral("watchedFolderExists")).toBool()};
}

QByteArray InstanceReply::toLine() const {
    // The version and ok are in each reply, as fromLine() insists on them; the other fields are
    // added only when they hold something.
    QJsonObject object{{QStringLiteral("version"), InstanceRequest::protocolVersion},
                       {QStringLiteral("ok"), ok}};
    if (!message.isEmpty())
        object.insert(QStringLiteral("message"), message);
    if (status)
        object.insert(QStringLiteral("status"), status->toJson());
    if (!files.isEmpty()) {
        QJsonArray list;
        for (const FileResult& result : files) {
            QJsonObject entry{{QStringLiteral("file"), result.file}};
            // An entry carries either the path or the error, and the path wins when both are set.
            if (result.remotePath.isEmpty())
                entry.insert(QStringLiteral("error"), result.error);
            else
                entry.insert(QStringLiteral("remotePath"), result.remotePath);
            list.append(entry);
        }
        object.insert(QStringLiteral("files"), list);
    }
    if (!remotePath.isEmpty())
        object.insert(QStringLiteral("remotePath"), remotePath);
    // Compact JSON has no line breaks, and those inside texts are escaped, so this newline is the
    // only one and ends the reply.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<InstanceReply> InstanceReply::fromLine(const QByteArray& line) {
    const QJsonDocument document = QJsonDocument::fromJson(line.trimmed());
    // A line that is not JSON, or not an object, gives an empty object here; it has no ok and is
    // refused by the next test.
    const QJsonObject object = document.object();
    if (object.value(QStringLiteral("version")).toDouble() != InstanceRequest::protocolVersion ||
        !object.value(QStringLiteral("ok")).isBool())
        return std::nullopt;

    InstanceReply reply;
    reply.ok = object.value(QStringLiteral("ok")).toBool();
    reply.message = object.value(QStringLiteral("message")).toString();
    reply.remotePath = object.value(QStringLiteral("remotePath")).toString();
    if (object.contains(QStringLiteral("status"))) {
        // A status that is there but incomplete makes the whole reply invalid, rather than passing
        // for a reply without one.
        reply.status = Status::fromJson(object.value(QStringLiteral("status")).toObject());
        if (!reply.status)
            return std::nullopt;
    }
    // A missing list reads as an empty one. Inside an entry, missing texts become empty, so one
    // without a remote path counts as a file that was not uploaded.
    for (const QJsonValue& value : object.value(QStringLiteral("files")).toArray()) {
        const QJsonObject entry = value.toObject();
        reply.files.append({entry.value(QStringLiteral("file")).toString(),
                            entry.value(QStringLiteral("remotePath")).toString(),
                            entry.value(QStringLiteral("error")).toString()});
    }
    return reply;
}
