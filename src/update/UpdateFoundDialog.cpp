/*
 * Builds the window that offers a new release and translates the way it closes into a choice. Each
 * button ends the dialog through done() with one of three private codes. Code that shows the
 * dialog waits for its result and passes it to choiceFor(), which maps the code back to a Choice,
 * so buttons and mapping must change together.
 */
#include "UpdateFoundDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// QDialog::Rejected (0) is what closing the window gives, so it means "later".
constexpr int laterCode = QDialog::Rejected;
constexpr int downloadCode = 1;
constexpr int skipCode = 2;

} // namespace

UpdateFoundDialog::UpdateFoundDialog(const UpdateItem& update, const QString& currentVersion, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(tr("Software Update"));

    auto* title = new QLabel(tr("A new version of Ferrywick is available!"), this);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);

    // The feed's texts are shown as plain text: a feed must not be able to bring
    // markup, links or remote images into this window.
    auto* summary = new QLabel(this);
    summary->setTextFormat(Qt::PlainText);
    summary->setWordWrap(true);
    // The two-argument arg() fills both places in one pass, so a "%2" inside the first text would
    // not be replaced.
    summary->setText(tr("Ferrywick %1 is now available. You have %2. Would you like to download it now?")
                         .arg(update.version, currentVersion));

    auto* notes = new QPlainTextEdit(this);
    notes->setObjectName(QStringLiteral("releaseNotes"));
    notes->setReadOnly(true);
    notes->setPlainText(update.notes);
    notes->setVisible(!update.notes.isEmpty());

    auto* buttons = new QDialogButtonBox(this);
    m_skipButton = buttons->addButton(tr("Skip This Version"), QDialogButtonBox::DestructiveRole);
    m_laterButton = buttons->addButton(tr("Remind Me Later"), QDialogButtonBox::RejectRole);
    m_downloadButton = buttons->addButton(tr("Download"), QDialogButtonBox::AcceptRole);
    m_downloadButton->setDefault(true);
    // DestructiveRole triggers neither accepted() nor rejected() on the button box, so the buttons
    // are connected one by one.
    connect(m_skipButton, &QPushButton::clicked, this, [this] { done(skipCode); });
    connect(m_laterButton, &QPushButton::clicked, this, [this] { done(laterCode); });
    connect(m_downloadButton, &QPushButton::clicked, this, [this] { done(downloadCode); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(summary);
    layout->addWidget(notes, 1);
    layout->addWidget(buttons);
    // Without notes their field is hidden, and 160 pixels of height are enough for the rest.
    resize(480, update.notes.isEmpty() ? 160 : 360);
}

UpdateUserInterface::Choice UpdateFoundDialog::choiceFor(int resultCode) {
    switch (resultCode) {
    case downloadCode:
        return UpdateUserInterface::Choice::Download;
    case skipCode:
        return UpdateUserInterface::Choice::SkipThisVersion;
    // Takes laterCode and any unknown code, so an unexpected result neither downloads nor skips.
    default:
        return UpdateUserInterface::Choice::RemindMeLater;
    }
}
