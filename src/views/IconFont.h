#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The Material Icons font the views and the tray's menu draw their symbols with.
//
// A font added to the database after text was laid out makes Qt drop every font it has opened
// and lay out all text of every window again; so the program makes the font known once,
// before its window exists, and the views only read the family. A system that has the family
// already (the Debian package's own copy) gets the package's TrueType file added, so that it is
// drawn from rather than the package's compressed copies.
class IconFont : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString family READ family CONSTANT)
    Q_PROPERTY(bool ready READ ready CONSTANT)

public:
    using QObject::QObject;

    // True once the family is in the font database; the first call adds the copy in the
    // module's resources (or, without one, the system package's file) when it is missing.
    static bool ensureLoaded();

    static QString family();
    bool ready() const { return ensureLoaded(); }
};
