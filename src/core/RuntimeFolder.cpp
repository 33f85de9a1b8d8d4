/*
 * Chooses the runtime folder from the environment at each call; both functions treat an empty
 * XDG_RUNTIME_DIR as unset, so their answers agree.
 */
#include "RuntimeFolder.h"

#include <QStandardPaths>

namespace RuntimeFolder {

QString base() {
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtimeDir.isEmpty())
        return runtimeDir;
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/Ferrywick/runtime");
}

bool isSessionRuntimeDir() {
    return !qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR");
}

} // namespace RuntimeFolder
