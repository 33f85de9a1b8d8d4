#pragma once

#include "UpdateItem.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <functional>

// The windows of a check the user asked for. Each show… task ends when the user
// closes its window.
class UpdateUserInterface {
public:
    enum class Choice { Download, SkipThisVersion, RemindMeLater };

    virtual ~UpdateUserInterface() = default;

    // `onCancel` runs when the user cancels the check from this window.
    virtual void showChecking(std::function<void()> onCancel) = 0;
    virtual void closeChecking() = 0;

    virtual QCoro::Task<> showUpToDate(QString currentVersion) = 0;
    virtual QCoro::Task<Choice> showUpdateFound(UpdateItem update, QString currentVersion) = 0;
    virtual QCoro::Task<> showError(QString message) = 0;

    // Opens a web page in the user's browser; only ever given a safe https address.
    virtual void openDownloadPage(const QUrl& url) = 0;
};
