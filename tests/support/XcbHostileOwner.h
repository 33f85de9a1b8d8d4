#pragma once

#include <QList>
#include <QObject>

#include <xcb/xcb.h>

class QSocketNotifier;

// Another X program that owns the clipboard and answers a request for its formats (TARGETS)
// however the test says: a list of any length, of any type and format. Every request it gets
// is recorded by target; requests for anything but TARGETS are refused. It answers from the
// event loop of the thread that made it.
class XcbHostileOwner : public QObject {
    Q_OBJECT

public:
    XcbHostileOwner() = default;
    ~XcbHostileOwner() override;

    // What TARGETS is answered with.
    struct Answer {
        QList<xcb_atom_t> atoms;
        xcb_atom_t type = XCB_ATOM_ATOM;
        uint8_t format = 32;
    };

    // Connects to $DISPLAY; false when the X server cannot be reached.
    bool connectToDisplay();
    // Takes CLIPBOARD; needs the connection.
    bool takeClipboard(const Answer& answer);
    // An atom of the server, interned; needs the connection.
    xcb_atom_t atom(const char* name) const;
    // The targets asked for so far, in order.
    QList<xcb_atom_t> requests() const { return m_requests; }

signals:
    void requested();

private:
    void serve();

    xcb_connection_t* m_connection = nullptr;
    QSocketNotifier* m_notifier = nullptr;
    xcb_atom_t m_targets = XCB_NONE;
    Answer m_answer;
    QList<xcb_atom_t> m_requests;
};
