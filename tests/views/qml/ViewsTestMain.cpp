#include "DropSimulator.h"
#include "ViewsFixture.h"

#include <QFile>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QTemporaryDir>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Ferrywick_ViewsPlugin)

class ViewsTestSetup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable() {
        // The settings' defaults read the desktop's folder names: those of this run, not the user's.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    }

    void qmlEngineAvailable(QQmlEngine* engine) {
        // The statically linked module keeps its qmldir under qrc:/.
        engine->addImportPath(QStringLiteral("qrc:/"));
        qmlRegisterType<ViewsFixture>("Ferrywick.Test", 1, 0, "ViewsFixture");
        qmlRegisterSingletonInstance("Ferrywick.Test", 1, 0, "DropSimulator", &m_dropSimulator);
    }

private:
    QTemporaryDir m_config;
    DropSimulator m_dropSimulator;
};

QUICK_TEST_MAIN_WITH_SETUP(ferrywick_views, ViewsTestSetup)

#include "ViewsTestMain.moc"
