#pragma once

#include "UpdateUserInterface.h"

#include <QPointer>
#include <QProgressDialog>

// The windows of a user-initiated check as plain Qt Widgets dialogs, each shown
// without blocking the event loop.
class WidgetsUpdateUserInterface final : public UpdateUserInterface {
public:
    WidgetsUpdateUserInterface() = default;
    ~WidgetsUpdateUserInterface() override;

    void showChecking(std::function<void()> onCancel) override;
    void closeChecking() override;
    QCoro::Task<> showUpToDate(QString currentVersion) override;
    QCoro::Task<Choice> showUpdateFound(UpdateItem update, QString currentVersion) override;
    QCoro::Task<> showError(QString message) override;
    void openDownloadPage(const QUrl& url) override;

private:
    QPointer<QProgressDialog> m_checking;
};
