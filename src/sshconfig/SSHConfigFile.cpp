#include "SSHConfigFile.h"

#include "Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const QByteArray byteOrderMark("\xEF\xBB\xBF");

} // namespace

SSHConfigFile::SSHConfigFile(QString path)
    : m_path(std::move(path)) {}

void SSHConfigFile::ensureExists(const QString& path) {
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    if (!QFileInfo::exists(folder)) {
        const QString parent = QFileInfo(folder).absolutePath();
        QDir().mkpath(parent);
        QDir().mkdir(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // NewOnly: never truncates a file that appeared meanwhile, nor follows a dangling symlink.
    QFile file(path);
    if (!info.exists() && !info.isSymLink())
        file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool SSHConfigFile::read() {
    m_bytes.clear();
    m_text.clear();
    m_isText = true;
    m_hasByteOrderMark = false;
    QFile file(m_path);
    m_existed = file.exists();
    if (!m_existed)
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    m_bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    m_hasByteOrderMark = m_bytes.startsWith(byteOrderMark);
    m_isText =
        Text::decodeUtf8Strict(m_hasByteOrderMark ? m_bytes.mid(byteOrderMark.size()) : m_bytes, &m_text);
    if (!m_isText)
        m_text.clear();
    return true;
}

std::optional<QString> SSHConfigFile::write(const QString& text) const {
    return writeBytes((m_hasByteOrderMark ? byteOrderMark : QByteArray()) + text.toUtf8());
}

std::optional<QString> SSHConfigFile::writeBytes(const QByteArray& bytes) const {
    QSaveFile file(m_path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (!m_existed)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    // Checked last, so the window in which another program's change could be lost is
    // only the rename itself.
    if (!unchangedOnDisk()) {
        file.cancelWriting();
        return changedOnDiskMessage();
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

QString SSHConfigFile::changedOnDiskMessage() {
    return QStringLiteral("~/.ssh/config was changed by another program in the meantime, so nothing was "
                          "written. Please try again.");
}

bool SSHConfigFile::unchangedOnDisk() const {
    QFile file(m_path);
    if (!file.exists())
        return !m_existed;
    if (!m_existed || !file.open(QIODevice::ReadOnly))
        return false;
    return file.readAll() == m_bytes && file.error() == QFileDevice::NoError;
}
