#pragma once

#include <QCoroTask>
#include <QString>

// Asks OpenSSH's own parser (ssh -G) whether it accepts a config text, before that text
// replaces the user's file: a value it refuses makes every ssh command on the machine fail.
// ssh -G runs the command of every Match exec line it reaches, in the text and in every
// file the text includes, so such a text is never handed to it.
class OpenSSHConfigCheck {
public:
    struct Verdict {
        enum class Kind { accepted, refused, notRun };
        Kind kind = Kind::accepted;
        // refused: ssh's own reason ("~/.ssh/config: line 4: Bad configuration option: x").
        // notRun: why, as the end of a sentence ("~/.ssh/x holds a Match exec line ...").
        QString reason;

        bool operator==(const Verdict&) const = default;
    };

    explicit OpenSSHConfigCheck(QString sshPath = QStringLiteral("/usr/bin/ssh"));

    // Runs ssh -G on text (as if it were ~/.ssh/config) for alias, without blocking the
    // caller's thread.
    QCoro::Task<Verdict> judge(QString text, QString alias) const;

    // The reason the check must not run for text; empty when it may.
    static QString reasonNotToRun(const QString& text);
    static bool hasMatchExec(const QString& text);

    // The sentences for the user.
    static QString refusedMessage(const QString& reason);
    static QString alreadyRefusedMessage(const QString& reason);
    static QString notRunSentence(const QString& reason);

private:
    QString m_sshPath;
};
