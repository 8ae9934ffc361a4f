/*
 * Builds a kind's slot layout from a fixed table of default texts, third-parameter style and mode
 * list, with the units taken from ParameterSummary. The defaults are kept as the exact texts the
 * fields show.
 */
#include "params/KindLayout.h"

#include "tester/ParameterSummary.h"

namespace {

struct Defaults {
    const char* first;
    const char* second;
    const char* third;
    const char* time;
    KindLayout::Third thirdKind;
    QStringList modes;
};

Defaults defaultsOf(ItemKind kind) {
    using Third = KindLayout::Third;
    switch (kind) {
    case ItemKind::None:
        return {"", "", "", "", Third::None, {}};
    case ItemKind::Ground:
        return {"25", "500", "", "2", Third::None, {}};
    case ItemKind::Insulation:
        return {"1000", "1", "", "2", Third::None, {}};
    case ItemKind::Withstand:
        // Withstand has the single mode 冷态; ParameterFrame sends it as 'C' whatever the slot's
        // text says.
        return {"1500", "20.50", "", "2", Third::HiddenMode, {QStringLiteral("冷态")}};
    case ItemKind::Leakage:
        // Leakage lists 动态 before 静态; ParameterFrame sends 'S' only for 静态 and 'D' for anything
        // else.
        return {"220", "20.50",          "",
                "2",   Third::ShownMode, {QStringLiteral("动态"), QStringLiteral("静态")}};
    case ItemKind::Power:
        return {"220", "1000", "6000", "4", Third::Text, {}};
    case ItemKind::Startup:
        return {"220", "1.0", "20.0", "4", Third::Text, {}};
    }
    // Reached only for a value outside the enum, which is treated like None.
    return {"", "", "", "", Third::None, {}};
}

} // namespace

KindLayout KindLayout::of(ItemKind kind) {
    const Defaults d = defaultsOf(kind);
    const ParameterSummary::Units units = ParameterSummary::units(kind);
    KindLayout layout;
    layout.first = QString::fromUtf8(d.first);
    layout.second = QString::fromUtf8(d.second);
    layout.third = QString::fromUtf8(d.third);
    layout.time = QString::fromUtf8(d.time);
    layout.firstUnit = units.first;
    layout.secondUnit = units.second;
    layout.thirdUnit = units.third;
    layout.thirdKind = d.thirdKind;
    layout.modes = d.modes;
    return layout;
}
