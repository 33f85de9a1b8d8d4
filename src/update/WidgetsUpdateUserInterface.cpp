/*
 * Shows the steps of a user's check as dialogs and lets coroutines wait for them. The tasks for
 * the result windows share one pattern: hold the dialog in a DialogPointer, present it, await its
 * finished signal, and let the pointer schedule the deletion when the coroutine ends. The progress
 * dialog works differently: it lives in m_checking from showChecking() to closeChecking(), and no
 * task awaits it.
 */
#include "WidgetsUpdateUserInterface.h"

#include "UpdateFoundDialog.h"

#include <QCoroSignal>
#include <QDesktopServices>
#include <QMessageBox>
#include <memory>

namespace {

// A dialog is released from the event loop: the task resumes inside a call
// delivered to the dialog itself, where deleting it at once would be unsafe.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

template <typename Dialog> using DialogPointer = std::unique_ptr<Dialog, DeleteLater>;

void present(QDialog& dialog) {
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
}

// Resumes however the dialog ends, by button, Escape or the window's close button. The caller must
// keep the dialog alive until then, which the DialogPointer in its own frame does.
QCoro::Task<int> finished(QDialog* dialog) {
    co_return co_await qCoro(dialog, &QDialog::finished);
}

// `title` becomes the main text of the box; the window caption is the same for each.
DialogPointer<QMessageBox> messageBox(QMessageBox::Icon icon, const QString& title, const QString& text) {
    DialogPointer<QMessageBox> box(new QMessageBox(icon, QObject::tr("Software Update"), title));
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(text);
    box->setStandardButtons(QMessageBox::Ok);
    return box;
}

} // namespace

WidgetsUpdateUserInterface::~WidgetsUpdateUserInterface() {
    delete m_checking;
}

void WidgetsUpdateUserInterface::showChecking(std::function<void()> onCancel) {
    // A second call replaces the earlier window. The QPointer turns null when its dialog is
    // deleted, and deleting null does nothing.
    delete m_checking;
    // A range of 0 to 0 shows a busy indicator, as the length of a check is unknown.
    m_checking = new QProgressDialog(QObject::tr("Checking for updates…"), QObject::tr("Cancel"), 0, 0);
    m_checking->setWindowTitle(QObject::tr("Software Update"));
    m_checking->setMinimumDuration(0);
    m_checking->setAutoClose(false);
    m_checking->setAutoReset(false);
    // The dialog is also the context object, so the connection and the stored callback go away
    // with it.
    QObject::connect(m_checking, &QProgressDialog::canceled, m_checking, [onCancel = std::move(onCancel)] {
        if (onCancel)
            onCancel();
    });
    present(*m_checking);
}

void WidgetsUpdateUserInterface::closeChecking() {
    if (m_checking) {
        // Hidden rather than closed: closing a QProgressDialog emits canceled, which would run
        // onCancel. The deferred deletion also allows a call from within the dialog's own canceled
        // signal.
        m_checking->hide();
        m_checking->deleteLater();
    }
}

QCoro::Task<> WidgetsUpdateUserInterface::showUpToDate(QString currentVersion) {
    auto box = messageBox(
        QMessageBox::Information, QObject::tr("You're up to date!"),
        QObject::tr("Ferrywick %1 is currently the newest version available.").arg(currentVersion));
    present(*box);
    co_await finished(box.get());
}

QCoro::Task<UpdateUserInterface::Choice> WidgetsUpdateUserInterface::showUpdateFound(UpdateItem update,
                                                                                     QString currentVersion) {
    DialogPointer<UpdateFoundDialog> dialog(new UpdateFoundDialog(update, currentVersion));
    present(*dialog);
    const int result = co_await finished(dialog.get());
    co_return UpdateFoundDialog::choiceFor(result);
}

QCoro::Task<> WidgetsUpdateUserInterface::showError(QString message) {
    auto box = messageBox(QMessageBox::Warning, QObject::tr("Update Error!"), message);
    present(*box);
    co_await finished(box.get());
}

void WidgetsUpdateUserInterface::openDownloadPage(const QUrl& url) {
    QDesktopServices::openUrl(url);
}
