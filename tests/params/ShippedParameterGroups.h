#pragma once

#include "common/AppError.h"
#include "common/AppState.h"
#include "params/ParameterGroups.h"
#include "platform/Database.h"
#include "settings/Defaults.h"
#include "settings/ParaSet.h"
#include "settings/SoftSet.h"
#include "support/ShippedAppDir.h"
#include "tester/ParameterSummary.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <array>
#include <optional>

// The parameter groups of a fresh copy of the shipped settings database, with the bytes for the
// tester line and the headings for the summary panel recorded, or the line failing on demand.
struct ShippedParameterGroups {
    ShippedParameterGroups() {
        settings.open(appDir.file(QStringLiteral("sysset.mdb")), Defaults::databasePassword());
        softSet.emplace(settings);
        paraSet.emplace(settings);
        app.GroupNow = softSet->number(QLatin1String(SoftSetField::GroupNow));
        groups.emplace(
            app, *softSet, *paraSet, testSlots,
            [this](const QByteArray& b) {
                if (lineFailure) {
                    throw *lineFailure;
                }
                sent << b;
            },
            [this](const ParameterSummary& s) { headings << s.heading(); });
    }

    ShippedAppDir appDir;
    Database settings;
    std::optional<SoftSet> softSet;
    std::optional<ParaSet> paraSet;
    AppState app;
    std::array<TestSlot, kSlotCount> testSlots{};
    QList<QByteArray> sent;
    // When set, the tester line refuses every write with it.
    std::optional<AppError> lineFailure;
    QStringList headings;
    std::optional<ParameterGroups> groups;
};
