#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// One release offered by the update feed.
//
// The feed is a single JSON object, UTF-8, at most 1 MiB:
//   {"version": "1.2.0", "notes": "What changed, as plain text.", "downloadUrl": "https://..."}
// `version` is dotted whole numbers; `notes` may be absent; `downloadUrl` is the
// https page where the user downloads the release. Other keys are ignored.
struct UpdateItem {
    QString version;
    QString notes;
    QUrl downloadUrl;

    bool operator==(const UpdateItem&) const = default;

    // Throws UpdateCheckError (Malformed) for anything else than the format above.
    static UpdateItem fromFeedJson(const QByteArray& json);

    // Only a web page over https may be opened: the feed must never be able to
    // point the desktop at a local file, a program or another URL handler.
    static bool isSafeDownloadUrl(const QUrl& url);
};
