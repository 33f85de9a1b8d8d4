#pragma once

#include "UpdateItem.h"
#include "UpdateUserInterface.h"

#include <QDialog>

class QPushButton;

// Announces a newer release with its notes; finishes with an
// UpdateUserInterface::Choice as its result code.
class UpdateFoundDialog : public QDialog {
    Q_OBJECT

public:
    UpdateFoundDialog(const UpdateItem& update, const QString& currentVersion, QWidget* parent = nullptr);

    static UpdateUserInterface::Choice choiceFor(int resultCode);

    QPushButton* downloadButton() const { return m_downloadButton; }
    QPushButton* skipButton() const { return m_skipButton; }
    QPushButton* laterButton() const { return m_laterButton; }

private:
    QPushButton* m_downloadButton;
    QPushButton* m_skipButton;
    QPushButton* m_laterButton;
};
