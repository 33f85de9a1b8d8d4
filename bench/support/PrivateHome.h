#pragma once

#include <QString>
#include <QtGlobal>

// Points HOME and the XDG folders of this process into home, so that control sockets,
// settings and waiting images stay inside the run.
inline void usePrivateHome(const QString& home) {
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toUtf8());
    qputenv("XDG_STATE_HOME", (home + QStringLiteral("/.local/state")).toUtf8());
}
