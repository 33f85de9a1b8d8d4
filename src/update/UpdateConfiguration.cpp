/*
 * Fills in the settings a normal build runs with, taking the feed address and version from
 * compile-time macros; allowLoopbackHttp keeps its default of false.
 */
#include "UpdateConfiguration.h"

using namespace std::chrono_literals;

UpdateConfiguration UpdateConfiguration::standard() {
    UpdateConfiguration configuration;
    configuration.feedUrl = QUrl(QStringLiteral(FERRYWICK_UPDATE_FEED_URL));
    configuration.currentVersion = QStringLiteral(FERRYWICK_VERSION);
    configuration.firstCheckDelay = 3min;
    configuration.checkInterval = 24h;
    configuration.timeLimit = 30s;
    configuration.maxFeedBytes = 1024 * 1024;
    return configuration;
}
