#pragma once

#include "UpdateUserInterface.h"

#include <QList>
#include <QStringList>
#include <QUrl>
#include <memory>

// Records which windows a check would show, and answers the update window
// with a prepared choice at once. The log is shared so a test can read it after
// handing the interface to the updater.
class RecordingUpdateUserInterface final : public UpdateUserInterface {
public:
    struct Log {
        QStringList windows;
        QList<QUrl> openedPages;
        Choice choice = Choice::RemindMeLater;
        bool checkingOpen = false;
    };

    explicit RecordingUpdateUserInterface(std::shared_ptr<Log> log)
        : m_log(std::move(log)) {}

    void showChecking(std::function<void()>) override {
        m_log->windows.append(QStringLiteral("checking"));
        m_log->checkingOpen = true;
    }
    void closeChecking() override { m_log->checkingOpen = false; }
    QCoro::Task<> showUpToDate(QString currentVersion) override {
        m_log->windows.append(QStringLiteral("up to date ") + currentVersion);
        co_return;
    }
    QCoro::Task<Choice> showUpdateFound(UpdateItem update, QString) override {
        m_log->windows.append(QStringLiteral("found ") + update.version);
        co_return m_log->choice;
    }
    QCoro::Task<> showError(QString message) override {
        m_log->windows.append(QStringLiteral("error ") + message);
        co_return;
    }
    void openDownloadPage(const QUrl& url) override { m_log->openedPages.append(url); }

private:
    std::shared_ptr<Log> m_log;
};
