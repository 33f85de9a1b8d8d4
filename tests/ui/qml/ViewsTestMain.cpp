#include "DropSimulator.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Ferrywick_UiPlugin)

class ViewsTestSetup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine* engine) {
        // The statically linked module keeps its qmldir under qrc:/.
        engine->addImportPath(QStringLiteral("qrc:/"));
        engine->rootContext()->setContextProperty(QStringLiteral("dropSimulator"), &m_dropSimulator);
    }

private:
    DropSimulator m_dropSimulator;
};

QUICK_TEST_MAIN_WITH_SETUP(ferrywick_views, ViewsTestSetup)

#include "ViewsTestMain.moc"
