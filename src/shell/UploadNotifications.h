#pragma once

#include <QDeadlineTimer>
#include <QObject>

#include <functional>

class AppState;
class DesktopNotifier;

// Tells the user of uploads through desktop notifications: a failure whenever the window is
// not there to show it, a success only when the settings ask for it. Failures in quick
// succession update one notification instead of stacking up.
class UploadNotifications : public QObject {
    Q_OBJECT

public:
    // How long after a failure the next one still belongs to the same burst.
    static constexpr int burstMilliseconds = 10000;

    UploadNotifications(AppState& state, DesktopNotifier& notifier, std::function<bool()> windowVisible,
                        QObject* parent = nullptr);

private:
    void uploadFailed(const QString& sentence);
    void uploadsSucceeded(const QString& summary, const QString& detail);

    AppState& m_state;
    DesktopNotifier& m_notifier;
    std::function<bool()> m_windowVisible;
    QDeadlineTimer m_burstEnd{0};
};
