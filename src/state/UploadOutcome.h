#pragma once

#include <QString>

// What became of one input handed to the upload pipeline.
struct UploadOutcome {
    enum class Kind {
        uploaded, // remotePath holds where it went
        failed,   // error holds the finished sentence shown to the user
        skipped,  // not sent: paste mode off, or the same image already on its way
    };

    Kind kind = Kind::skipped;
    QString remotePath;
    QString error;

    static UploadOutcome uploaded(QString remotePath) { return {Kind::uploaded, std::move(remotePath), {}}; }
    static UploadOutcome failed(QString error) { return {Kind::failed, {}, std::move(error)}; }
    static UploadOutcome skipped() { return {}; }

    bool operator==(const UploadOutcome&) const = default;
};
