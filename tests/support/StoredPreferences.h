#pragma once

#include "LastUpload.h"
#include "Settings.h"

#include <QList>
#include <QString>

// What tests/data/preferences/Ferrywick.conf holds: a preferences file written by the program
// itself, with every setting away from its default. A test that includes this defines
// FERRYWICK_TEST_DATA_DIR (tests/CMakeLists.txt holds the path).
namespace StoredPreferences {

inline QString filePath() {
    return QStringLiteral(FERRYWICK_TEST_DATA_DIR "/preferences/Ferrywick.conf");
}

inline Settings settings() {
    Settings s;
    s.host = QStringLiteral("devbox");
    s.username = QStringLiteral("deploy");
    s.port = 2222;
    s.remoteDir = QStringLiteral("~/shots");
    s.screenshotFolder = QStringLiteral("/home/zoë/Bilder/Bildschirmfotos");
    s.filenamePattern = QStringLiteral("shot-{yyyy-MM-dd}.png");
    s.monitorClipboard = false;
    s.monitorScreenshots = true;
    s.showNotifications = true;
    s.autoCopyPath = false;
    s.remoteDirsByHost = {{QStringLiteral("devbox"), QStringLiteral("/srv/shots")},
                          {QStringLiteral("web 2"), QStringLiteral("~/up loads/ü")}};
    s.cleanupDays = 14;
    s.launchAtLogin = true;
    return s;
}

// Newest first, as the program keeps it.
inline QList<LastUpload> history() {
    const QDateTime newest =
        QDateTime::fromString(QStringLiteral("2026-11-02T09:15:30.125Z"), Qt::ISODateWithMs);
    return {
        {QUuid(QStringLiteral("{6f1c2b8e-4a53-4d0e-9b7a-1f2e3d4c5b6a}")),
         QStringLiteral("Bildschirmfoto 2026-11-02 ü.png"),
         QStringLiteral("/srv/shots/Bildschirmfoto-2026-11-02-ü.png"), QStringLiteral("devbox"), newest},
        {QUuid(QStringLiteral("{0a9b8c7d-6e5f-4a3b-8c2d-1e0f9a8b7c6d}")), QStringLiteral("clipboard.png"),
         QStringLiteral("/home/deploy/.ferrywick/shot-2026-11-01.png"), QStringLiteral("devbox"),
         newest.addMSecs(-125).addSecs(-86400)},
        {QUuid(QStringLiteral("{d3c2b1a0-9f8e-4d7c-a6b5-c4d3e2f1a0b9}")), QStringLiteral("it's here.png"),
         QStringLiteral("/tmp/up loads/it's here.png"), QStringLiteral("web 2"),
         newest.addMSecs(-125).addSecs(-2 * 86400 - 7)},
    };
}

inline const QString isOnKey = QStringLiteral("Ferrywick.isOn.v1");
inline const QString historyKey = QStringLiteral("Ferrywick.recentUploads.v1");
inline const QString firstSuccessHostsKey = QStringLiteral("Ferrywick.firstSuccessHosts.v1");
inline const QString skippedVersionKey = QStringLiteral("Ferrywick.skippedVersion.v1");

} // namespace StoredPreferences
