/*
 * Table-driven checks of two text functions: one picks a link out of foreign text, the other drops
 * control characters from it. Qt Test runs each slot ending in _data first and then calls the slot
 * of the same name once per row, handing over the columns by name through QFETCH.
 */
#include "ForeignText.h"

#include <QTest>

// Text that comes from elsewhere: which address in it may become a link, and what of it may
// reach a terminal.
class TextTest : public QObject {
    Q_OBJECT

private slots:
    void signInURL_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("url");
        QTest::addRow("sign-in page") << "To authenticate, visit: (https://login.tailscale.com/a/l3f9x2)."
                                      << "https://login.tailscale.com/a/l3f9x2";
        // An address on another host is passed over and the search goes on, so a foreign link in
        // front does not hide the wanted one.
        QTest::addRow("after another address")
            << "see https://evil.example/x then https://login.tailscale.com/a/1"
            << "https://login.tailscale.com/a/1";
        QTest::addRow("other host") << "visit https://evil.example/login" << QString();
        QTest::addRow("plain http") << "visit http://login.tailscale.com/a/abc" << QString();
        QTest::addRow("longer host") << "https://login.tailscale.com.evil.example/a" << QString();
        // What stands before the @ is a user name; the host here is evil.example.
        QTest::addRow("user part") << "https://login.tailscale.com@evil.example/a" << QString();
        QTest::addRow("port") << "https://login.tailscale.com:8443/a" << QString();
        QTest::addRow("other scheme") << "javascript://login.tailscale.com/%0aalert(1)" << QString();
        QTest::addRow("stops at markup") << "<a href=x>https://login.tailscale.com/a/b</a>"
                                         << "https://login.tailscale.com/a/b";
        QTest::addRow("stops at an escape")
            << "https://login.tailscale.com/a/b\x1b]8;;https://evil.example\x1b\\"
            << "https://login.tailscale.com/a/b";
        QTest::addRow("none") << "Tailscale SSH requires an additional check" << QString();
    }

    void signInURL() {
        QFETCH(QString, text);
        QFETCH(QString, url);
        // No result becomes a null string, which is how the rows above write "no link".
        QCOMPARE(Text::signInURL(text).value_or(QString()), url);
    }

    void withoutControlCharacters_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");
        QTest::addRow("plain") << "/home/dev/shot é.png"
                               << "/home/dev/shot é.png";
        // Only the escape byte goes. The "[31m" after it stays as plain text, which a terminal no
        // longer takes for a command.
        QTest::addRow("colour escape") << "/srv/\x1b[31mred\x1b[0m.png"
                                       << "/srv/[31mred[0m.png";
        // The literal is split because a hex escape takes in every hex digit that follows: "\x07b"
        // would be one character.
        QTest::addRow("title escape") << "a\x1b]0;owned\x07"
                                       "b"
                                      << "a]0;ownedb";
        QTest::addRow("line breaks and tabs") << "one\ntwo\r\tthree"
                                              << "onetwothree";
        // The C1 character is appended as a QChar, since the byte 0x9b alone in a literal is not
        // valid UTF-8.
        QTest::addRow("DEL and C1") << QString("x\x7fy") + QChar(0x9b) + "z"
                                    << "xyz";
        QTest::addRow("markup stays as text") << "<h1>home</h1>"
                                              << "<h1>home</h1>";
    }

    void withoutControlCharacters() {
        QFETCH(QString, text);
        QFETCH(QString, kept);
        QCOMPARE(Text::withoutControlCharacters(text), kept);
    }
};

QTEST_GUILESS_MAIN(TextTest)
#include "TextTest.moc"
