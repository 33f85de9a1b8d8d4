#pragma once

#include "Pasteboard.h"

// An in-memory clipboard for unit tests. Set the fields, then call bump() to announce the
// change the way a real clipboard would.
class FakePasteboard final : public Pasteboard {
public:
    qint64 changeCount() const override { return count; }
    QByteArray pngData() const override { return png; }
    QByteArray tiffData() const override { return tiff; }
    bool hasOtherImage() const override { return !other.isNull(); }
    QImage otherImage() const override { return other; }
    QStringList imageFilePaths() const override { return imageFiles; }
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
        tiff.clear();
        other = QImage();
        imageFiles.clear();
        text.clear();
    }
    // Replaces the content by PNG bytes and announces it.
    void copyPng(const QByteArray& bytes) {
        clear();
        png = bytes;
        bump();
    }
    void copyText(const QString& value) { writeText(value); }
    void bump() {
        ++count;
        emit changed();
    }

    qint64 count = 0;
    bool announces = true;
    // Like a compositor that is gone or ignores a client without focus.
    bool refusesWrites = false;
    QByteArray png;
    QByteArray tiff;
    QImage other;
    QStringList imageFiles;
    QString text;
};
