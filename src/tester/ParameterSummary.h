#pragma once

#include "common/ItemKind.h"
#include "tester/TestSlot.h"

#include <QString>
#include <QVariantList>
#include <array>
#include <optional>

// The active group as the main window's summary panel shows it: a heading and one line per slot,
// and the kind and parameter texts that every TestSlot carries as the test's set values. Built
// from the 33 fields of a paraSet row, taken by position.
class ParameterSummary {
public:
    // The units of a kind's first, second and third parameter; a third of "" has no unit.
    struct Units {
        QString first;
        QString second;
        QString third;
    };
    static Units units(ItemKind kind);

    explicit ParameterSummary(const QVariantList& row);

    const QString& heading() const { return heading_; }
    // The line of slot 1 to 6; none for a slot whose kind code is unknown, which keeps its line.
    std::optional<QString> line(int slot) const;
    // Sets the group kind and the four parameter texts of every slot whose kind is known.
    void fillTestSlots(std::array<TestSlot, kSlotCount>& testSlots) const;

private:
    struct SlotSummary {
        ItemKind kind = ItemKind::None;
        QString line;
        QString first;
        QString second;
        QString third;
        QString time;
    };

    static QString headingOf(const QVariantList& row);
    static std::optional<SlotSummary> slotOf(const QVariantList& row, int slot);
    static SlotSummary summaryOf(ItemKind kind, const QString& p1, const QString& p2,
                                 const QString& p3, const QString& time);

    QString heading_;
    std::array<std::optional<SlotSummary>, kSlotCount> slots_;
};
