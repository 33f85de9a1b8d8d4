#include "Outbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <sys/stat.h>

namespace {

const QString recordsName = QStringLiteral("outbox.json");

QJsonObject toJson(const WaitingImage& image) {
    return QJsonObject{
        {QStringLiteral("id"), image.id.toString(QUuid::WithoutBraces)},
        {QStringLiteral("file"), image.owned ? QFileInfo(image.localPath).fileName() : image.localPath},
        {QStringLiteral("owned"), image.owned},
        {QStringLiteral("displayName"), image.displayName},
        {QStringLiteral("filename"), image.filename},
        {QStringLiteral("host"), image.host},
        {QStringLiteral("resolvedTarget"), image.resolvedTarget},
        {QStringLiteral("remoteDir"), image.remoteDir},
        {QStringLiteral("queuedAt"), image.queuedAt.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("lastError"), image.lastError},
    };
}

std::optional<WaitingImage> fromJson(const QJsonObject& object, const QDir& folder) {
    WaitingImage image;
    image.id = QUuid::fromString(object.value(QStringLiteral("id")).toString());
    image.owned = object.value(QStringLiteral("owned")).toBool();
    const QString file = object.value(QStringLiteral("file")).toString();
    // An owned file is a plain name inside the folder, never a path out of it.
    if (image.id.isNull() || file.isEmpty() || (image.owned && file.contains(QLatin1Char('/'))))
        return std::nullopt;
    image.localPath = image.owned ? folder.filePath(file) : file;
    image.displayName = object.value(QStringLiteral("displayName")).toString();
    image.filename = object.value(QStringLiteral("filename")).toString();
    image.host = object.value(QStringLiteral("host")).toString();
    image.resolvedTarget = object.value(QStringLiteral("resolvedTarget")).toString();
    image.remoteDir = object.value(QStringLiteral("remoteDir")).toString();
    image.queuedAt =
        QDateTime::fromString(object.value(QStringLiteral("queuedAt")).toString(), Qt::ISODateWithMs);
    image.lastError = object.value(QStringLiteral("lastError")).toString();
    if (image.filename.isEmpty() || image.host.isEmpty())
        return std::nullopt;
    return image;
}

} // namespace

Outbox::Outbox(QString folder)
    : m_folder(folder.isEmpty() ? defaultFolder() : std::move(folder)) {}

QString Outbox::defaultFolder() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(state + QStringLiteral("/Ferrywick/outbox"));
}

bool Outbox::ensureFolder() const {
    if (!QDir().mkpath(m_folder))
        return false;
    // Screenshots are private: nobody else may list or read them.
    const QByteArray native = QFile::encodeName(m_folder);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    return ::chmod(native.constData(), 0700) == 0;
}

void Outbox::load() {
    m_images.clear();
    QFile file(QDir(m_folder).filePath(recordsName));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonArray images = root.value(QStringLiteral("images")).toArray();
    for (const QJsonValue& value : images) {
        if (auto image = fromJson(value.toObject(), QDir(m_folder)))
            m_images.append(*image);
    }
}

bool Outbox::save() const {
    if (!ensureFolder())
        return false;
    QJsonArray images;
    for (const WaitingImage& image : m_images)
        images.append(toJson(image));
    const QJsonObject root{{QStringLiteral("version"), version}, {QStringLiteral("images"), images}};
    QSaveFile file(QDir(m_folder).filePath(recordsName));
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        file.cancelWriting();
        return false;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
    return file.commit();
}

qint64 Outbox::bytesHeld() const {
    qint64 total = 0;
    for (const WaitingImage& image : m_images)
        total += QFileInfo(image.localPath).size();
    return total;
}

QList<WaitingImage> Outbox::imagesFor(const QString& host) const {
    QList<WaitingImage> matching;
    for (const WaitingImage& image : m_images) {
        if (image.host == host)
            matching.append(image);
    }
    return matching;
}

std::optional<QString> Outbox::add(WaitingImage image) {
    const qint64 size = QFileInfo(image.localPath).size();
    if (m_images.size() >= maxImages || bytesHeld() + size > maxBytes)
        return QStringLiteral("%1 could not be kept to send later: %2 images are already waiting. "
                              "Send or discard them first.")
            .arg(image.displayName)
            .arg(m_images.size());
    const QString unkept = QStringLiteral("%1 could not be kept to send later: %2 cannot be written.")
                               .arg(image.displayName, m_folder);
    if (!ensureFolder())
        return unkept;
    if (image.owned) {
        const QString kept =
            QDir(m_folder).filePath(image.id.toString(QUuid::WithoutBraces) + QStringLiteral(".png"));
        // The runtime folder is usually another file system, where a rename cannot go.
        if (!QFile::rename(image.localPath, kept)) {
            if (!QFile::copy(image.localPath, kept))
                return unkept;
            QFile::remove(image.localPath);
        }
        QFile::setPermissions(kept, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        image.localPath = kept;
    }
    m_images.append(image);
    if (!save()) {
        m_images.removeLast();
        return unkept;
    }
    return std::nullopt;
}

void Outbox::remove(const QUuid& id) {
    const qsizetype index = std::find_if(m_images.begin(), m_images.end(),
                                         [&](const WaitingImage& image) { return image.id == id; }) -
                            m_images.begin();
    if (index >= m_images.size())
        return;
    const WaitingImage image = m_images.takeAt(index);
    save();
    if (image.owned)
        QFile::remove(image.localPath);
}

void Outbox::setLastError(const QUuid& id, const QString& error) {
    for (WaitingImage& image : m_images) {
        if (image.id == id)
            image.lastError = error;
    }
    save();
}

void Outbox::clear() {
    const QList<WaitingImage> images = std::exchange(m_images, {});
    save();
    for (const WaitingImage& image : images) {
        if (image.owned)
            QFile::remove(image.localPath);
    }
}
