#pragma once

#include "common/ItemKind.h"
#include "tester/TestSlot.h"

#include <QString>
#include <array>

// A finished test as the record writers and the workbook export take it: the texts of the main
// window's information fields and the slots, copied at one moment so that nothing of a following
// test can reach the stored row.
struct TestSnapshot {
    // lblNote(1) to lblNote(13) by their index; index 10 holds the text of the barcode box.
    std::array<QString, 14> notes;
    std::array<TestSlot, kSlotCount> TestSlots;

    const QString& note(int index) const { return notes.at(static_cast<size_t>(index)); }
};
