#pragma once

#include <QByteArray>
#include <QString>

// What enters the upload pipeline.
struct ImageInput {
    enum class Kind {
        localFile, // a file already on disk (a screenshot), uploaded unchanged
        pngData,   // PNG bytes from the clipboard, to be written under suggestedName
        rawFile,   // a file the user dropped, uploaded unchanged under a sanitised name
    };

    Kind kind = Kind::localFile;
    QString path;          // localFile, rawFile
    QByteArray bytes;      // pngData
    QString suggestedName; // pngData
    QString sha256;        // pngData: the bytes' ImageSource::hash when already known, else empty

    static ImageInput localFile(QString path) { return {Kind::localFile, std::move(path), {}, {}, {}}; }
    static ImageInput pngData(QByteArray bytes, QString suggestedName, QString sha256 = {}) {
        return {Kind::pngData, {}, std::move(bytes), std::move(suggestedName), std::move(sha256)};
    }
    static ImageInput rawFile(QString path) { return {Kind::rawFile, std::move(path), {}, {}, {}}; }

    bool operator==(const ImageInput&) const = default;
};
