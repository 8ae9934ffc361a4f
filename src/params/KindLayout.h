#pragma once

#include "common/ItemKind.h"

#include <QString>
#include <QStringList>

// What choosing a kind puts into a slot of the parameter window: the defaults of its four
// fields, the units shown beside them and how its third parameter is entered.
struct KindLayout {
    enum class Third {
        None,       // no third parameter
        HiddenMode, // a mode list with one entry, selected and kept hidden (Withstand)
        ShownMode,  // a mode list the operator chooses from (Leakage)
        Text        // a text field with a unit (Power, Startup)
    };

    QString first;
    QString second;
    QString third;
    QString time;
    QString firstUnit;
    QString secondUnit;
    QString thirdUnit;
    Third thirdKind = Third::None;
    QStringList modes;

    static KindLayout of(ItemKind kind);
};
