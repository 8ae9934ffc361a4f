#pragma once

#include "params/ParameterGroup.h"

#include <QStringList>
#include <QVariantList>

// A group as the paraSet table holds it: 33 fields by position (0 GroupNo, 1 Frequ, 2 Goon, then
// kind, first, second, third and time for each slot).
class ParameterRow {
public:
    // What could be read of a row, and what could not. A slot whose kind code is unreadable or
    // outside 0 to 6 reads as empty; a mode that is not in its kind's list reads as the kind's
    // default mode; an unreadable frequency reads as 60 Hz, an unreadable flag as "stop".
    struct Reading {
        ParameterGroup group;
        QStringList problems;
    };

    static Reading read(const QVariantList& fields);
    // The 33 fields of a group with the stored texts of each kind.
    static QVariantList write(const ParameterGroup& group);

private:
    static ParameterGroup::Slot readSlot(const QVariantList& fields, int slot,
                                         QStringList& problems);
};
