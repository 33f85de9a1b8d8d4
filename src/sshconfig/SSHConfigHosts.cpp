#include "SSHConfigHosts.h"

#include "SSHConfigLines.h"
#include "Text.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace SSHConfigHosts {

QString defaultConfigPath() {
    return QDir::homePath() + QStringLiteral("/.ssh/config");
}

QStringList load() {
    return load(defaultConfigPath());
}

QStringList load(const QString& configPath) {
    QFile file(configPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text;
    if (!Text::decodeUtf8Strict(file.readAll(), &text) || file.error() != QFileDevice::NoError)
        return {};
    return aliases(text);
}

QStringList aliases(const QString& configText) {
    QStringList result;
    for (QString line : SSHConfigLines::split(configText).lines) {
        const qsizetype comment = line.indexOf(u'#');
        if (comment >= 0)
            line.truncate(comment);
        line = line.trimmed();
        // Only "host" and one plain space: Host=name and Host<tab>name are not host lines here.
        if (!line.toLower().startsWith(QLatin1String("host ")))
            continue;
        const QStringList names =
            line.mid(5).split(QRegularExpression(QStringLiteral("[ \\t]")), Qt::SkipEmptyParts);
        for (const QString& name : names) {
            if (!name.contains(u'*') && !name.contains(u'?') && !result.contains(name))
                result.append(name);
        }
    }
    sortLikeFileNames(result);
    return result;
}

void sortLikeFileNames(QStringList& names) {
    // The C locale ignores numeric mode, so the locale is spelled out.
    QCollator collator(QLocale(QLocale::English, QLocale::UnitedStates));
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(names.begin(), names.end(),
                     [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
}

} // namespace SSHConfigHosts
