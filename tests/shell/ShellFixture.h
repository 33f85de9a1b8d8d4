/*
 * Shared helpers for the shell tests. One group builds an Updater that opens no real windows and,
 * left alone, does not check its feed for a day; another writes an SSH config whose hosts all
 * point at the local machine. The rest turn a menu or an image into plain values that a test can
 * compare. The updater reports through a counter owned by the test, which must outlive it.
 */
#pragma once

#include "AppState.h"
#include "FakeLoginItemService.h"
#include "FakePasteboard.h"
#include "MemoryPreferencesStore.h"
#include "SSHUploader.h"
#include "UpdateConfiguration.h"
#include "UpdateUserInterface.h"
#include "Updater.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

// Update windows that record what they were asked to show and close at once.
class RecordingUpdateUserInterface final : public UpdateUserInterface {
public:
    // The counter is borrowed, not owned, and is written to each time the checking window is asked
    // for.
    explicit RecordingUpdateUserInterface(int* checkingShown)
        : m_checkingShown(checkingShown) {}
    // The callback is dropped without being called; only the request is counted.
    void showChecking(std::function<void()>) override { ++*m_checkingShown; }
    void closeChecking() override {}
    QCoro::Task<> showUpToDate(QString) override { co_return; }
    // Answers at once in place of a user, so an update that is found is put off and the flow does
    // not wait for a click.
    QCoro::Task<Choice> showUpdateFound(UpdateItem, QString) override { co_return Choice::RemindMeLater; }
    QCoro::Task<> showError(QString) override { co_return; }
    void openDownloadPage(const QUrl&) override {}

private:
    int* m_checkingShown;
};

// An updater whose scheduled check lies far in the future, reading its feed from `feed`.
inline std::unique_ptr<Updater> makeQuietUpdater(PreferencesStore& preferences, const QUrl& feed,
                                                 int* checkingShown) {
    using namespace std::chrono_literals;
    UpdateConfiguration configuration;
    configuration.feedUrl = feed;
    configuration.currentVersion = QStringLiteral("0.1.0");
    // Both delays are a day, far longer than a test runs, so a check seen by the counter was asked
    // for by the test.
    configuration.firstCheckDelay = 24h;
    configuration.checkInterval = 24h;
    configuration.timeLimit = 10min;
    // 1 << 20 is 1,048,576 bytes.
    configuration.maxFeedBytes = 1 << 20;
    configuration.allowLoopbackHttp = true;
    return std::make_unique<Updater>(preferences, configuration,
                                     std::make_unique<RecordingUpdateUserInterface>(checkingShown));
}

inline bool writeSshConfig(const QString& path, const QStringList& hosts) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (const QString& host : hosts)
        file.write(QStringLiteral("Host %1\n    HostName 127.0.0.1\n\n").arg(host).toUtf8());
    return true;
}

// The menu as a user sees it: visible items only, separators as "-".
inline QStringList visibleTexts(const QMenu& menu) {
    QStringList texts;
    for (const QAction* action : menu.actions()) {
        if (action->isVisible())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return texts;
}

// The first visible item whose text matches exactly, including any mnemonic ampersand, or null
// when there is none.
inline QAction* findItem(const QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions()) {
        if (action->isVisible() && action->text() == text)
            return action;
    }
    return nullptr;
}

// The first item that opens a submenu, or null. Unlike findItem(), this also finds hidden items.
inline QAction* findItemWithMenu(const QMenu& menu) {
    for (QAction* action : menu.actions()) {
        if (action->menu())
            return action;
    }
    return nullptr;
}

// The one colour of every fully opaque pixel; invalid when there is none or more than one.
inline QColor solidColour(const QImage& image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QColor found;
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QColor pixel = argb.pixelColor(x, y);
            if (pixel.alpha() != 255)
                continue;
            // The first opaque pixel sets the colour, as `found` starts out invalid; a later one
            // that differs ends the search with an invalid colour.
            if (found.isValid() && found.rgb() != pixel.rgb())
                return {};
            found = pixel;
        }
    }
    return found;
}
