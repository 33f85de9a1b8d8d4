#include "IconFont.h"

#include <QFile>
#include <QFontDatabase>

namespace {

const QString fontFamily = QStringLiteral("Material Icons");

const QString systemFontFile =
    QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");

// The embedded copy comes first; the Debian package's file serves when the resources hold
// none.
const QStringList fontFiles = {
    QStringLiteral(":/Ferrywick/Views/fonts/MaterialIcons-Regular.ttf"),
    systemFontFile,
};

bool load() {
    if (QFontDatabase::families().contains(fontFamily)) {
        // The Debian package installs the same face as WOFF and WOFF2 too, and Qt draws from
        // the WOFF2 file: decompressed at every start, into 350 KB of memory. The package's
        // TrueType file, added by its path, is drawn from instead and mapped from the disk.
        // Nothing is laid out yet, so no text has to be laid out again for it.
        if (QFile::exists(systemFontFile))
            QFontDatabase::addApplicationFont(systemFontFile);
        return true;
    }
    for (const QString& file : fontFiles) {
        if (QFile::exists(file) && QFontDatabase::addApplicationFont(file) >= 0 &&
            QFontDatabase::families().contains(fontFamily))
            return true;
    }
    return false;
}

} // namespace

bool IconFont::ensureLoaded() {
    static const bool loaded = load();
    return loaded;
}

QString IconFont::family() {
    return fontFamily;
}
