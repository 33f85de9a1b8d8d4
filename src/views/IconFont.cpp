#include "IconFont.h"

#include <QFile>
#include <QFontDatabase>

namespace {

const QString fontFamily = QStringLiteral("Material Icons");

// The embedded copy comes first; the Debian package's file serves when the resources hold
// none.
const QStringList fontFiles = {
    QStringLiteral(":/Ferrywick/Views/fonts/MaterialIcons-Regular.ttf"),
    QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"),
};

bool load() {
    if (QFontDatabase::families().contains(fontFamily))
        return true;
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
