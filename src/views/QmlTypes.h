#pragma once

#include "AppState.h"
#include "Outcome.h"
#include "Updater.h"

#include <QtQml/qqml.h>

// The C++ types the views name. AppController creates the one AppState and Updater and
// hands them to the window as initial properties, so QML never creates them.

struct AppStateForeign {
    Q_GADGET
    QML_FOREIGN(AppState)
    QML_NAMED_ELEMENT(AppState)
    QML_UNCREATABLE("The application owns the one AppState.")
};

struct UpdaterForeign {
    Q_GADGET
    QML_FOREIGN(Updater)
    QML_NAMED_ELEMENT(Updater)
    QML_UNCREATABLE("The application owns the one Updater.")
};

struct SettingsForeign {
    Q_GADGET
    QML_FOREIGN(Settings)
    QML_VALUE_TYPE(settings)
};

struct OutcomeForeign {
    Q_GADGET
    QML_FOREIGN(Outcome)
    QML_VALUE_TYPE(outcome)
};
