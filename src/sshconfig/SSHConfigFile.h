#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// One read of the user's ssh config, and the write that replaces it. The write is
// atomic, keeps the file's mode, goes through a symlink to its target, and is refused
// when the file no longer holds what was read (another program changed it meanwhile).
class SSHConfigFile {
public:
    explicit SSHConfigFile(QString path);

    // Creates the file's folder (0700) and the file itself (empty, 0600) when missing.
    // Failures are left for the read or write that follows to report.
    static void ensureExists(const QString& path);

    // False when the file exists but cannot be read; a missing file reads as empty.
    bool read();
    bool existed() const { return m_existed; }
    const QByteArray& bytes() const { return m_bytes; }
    // False when the bytes are not valid UTF-8 (the file must then not be rewritten).
    bool isText() const { return m_isText; }
    // The decoded text, without a leading byte order mark.
    const QString& text() const { return m_text; }

    // Writes text (with the byte order mark the file had); the error's description on failure.
    std::optional<QString> write(const QString& text) const;
    std::optional<QString> writeBytes(const QByteArray& bytes) const;

    static QString changedOnDiskMessage();

private:
    bool unchangedOnDisk() const;

    QString m_path;
    QByteArray m_bytes;
    QString m_text;
    bool m_existed = false;
    bool m_isText = true;
    bool m_hasByteOrderMark = false;
};
