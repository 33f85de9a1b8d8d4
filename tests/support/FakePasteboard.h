#pragma once

#include "Pasteboard.h"

// An in-memory clipboard for unit tests. Set the fields, then call bump() to announce the
// change the way a real clipboard would. Reads are counted while nobody watches, where a real
// clipboard would have asked another program for its content.
class FakePasteboard final : public Pasteboard {
public:
    qint64 changeCount() const override { return count; }
    QByteArray pngData() const override { return noted(png); }
    QString pngSha256() const override { return noted(pngDigest); }
    QByteArray tiffData() const override { return noted(tiff); }
    QByteArray otherImageData() const override { return noted(other); }
    QStringList imageFilePaths() const override { return noted(imageFiles); }
    void release() override { ++releases; }
    bool announcesEveryChange() const override { return announces; }
    bool writeText(const QString& value) override {
        if (refusesWrites)
            return false;
        clear();
        text = value;
        bump();
        return true;
    }

    void clear() {
        png.clear();
        pngDigest.clear();
        tiff.clear();
        other.clear();
        imageFiles.clear();
        text.clear();
    }
    // Replaces the content by PNG bytes and announces it; with the digest a reader worked out as
    // the bytes arrived, when given.
    void copyPng(const QByteArray& bytes, const QString& digest = {}) {
        clear();
        png = bytes;
        pngDigest = digest;
        bump();
    }
    void copyText(const QString& value) { writeText(value); }
    void bump() {
        ++count;
        emit changed();
    }

    template <typename T> const T& noted(const T& value) const {
        if (!isWatched())
            ++unwatchedReads;
        return value;
    }

    qint64 count = 0;
    mutable int unwatchedReads = 0;
    int releases = 0;
    bool announces = true;
    // Like a compositor that is gone or ignores a client without focus.
    bool refusesWrites = false;
    QByteArray png;
    QString pngDigest;
    QByteArray tiff;
    QByteArray other; // an encoded image in another format
    QStringList imageFiles;
    QString text;
};
