/*
 * Maps between the 24 entry-field codes and (field, slot) pairs, and decides whether an operator's
 * edit is allowed. It finds the inserted characters by trimming what the old and new texts share
 * at both ends. It checks each inserted character against the field's character set, and the new
 * length against the field's maximum.
 */
#include "params/EntryField.h"

#include "common/ItemKind.h"

#include <algorithm>

int EntryField::code(ParameterField field, int slot) {
    // Slot runs from 1 to 6: the Second field of slot 3 has code 6*1+3 = 9.
    return kSlotCount * static_cast<int>(field) + slot;
}

EntryField::Place EntryField::placeOf(int code) {
    // Inverse of code: code 9 gives field (9-1)/6 = 1, Second, and slot (9-1)%6+1 = 3.
    return {static_cast<ParameterField>((code - 1) / kSlotCount), (code - 1) % kSlotCount + 1};
}

int EntryField::maxLength(ParameterField field) {
    switch (field) {
    case ParameterField::First:
        return 4;
    case ParameterField::Second:
    case ParameterField::Third:
        return 5;
    case ParameterField::Time:
        break;
    }
    return 3;
}

bool EntryField::acceptsEdit(ParameterField field, const QString& before, const QString& after) {
    const QString inserted = insertedBy(before, after);
    const bool charactersAccepted = std::all_of(inserted.cbegin(), inserted.cend(),
                                                [field](QChar c) { return accepts(field, c); });
    // A text already over the maximum can still be edited, as long as it does not grow.
    const bool lengthAccepted = after.size() <= maxLength(field) || after.size() <= before.size();
    return charactersAccepted && lengthAccepted;
}

bool EntryField::fits(ParameterField field, int length, int selected, int inserted) {
    return length - selected + inserted <= maxLength(field);
}

bool EntryField::accepts(ParameterField field, QChar character) {
    if (character >= QLatin1Char('0') && character <= QLatin1Char('9')) {
        return true;
    }
    const bool takesPoint = field == ParameterField::Second || field == ParameterField::Third;
    return takesPoint && character == QLatin1Char('.');
}

// What stands in `after` between the parts it shares with `before` at both ends.
QString EntryField::insertedBy(const QString& before, const QString& after) {
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype head = 0;
    while (head < shorter && before.at(head) == after.at(head)) {
        ++head;
    }
    qsizetype tail = 0;
    // The tail is bounded by shorter-head so that head and tail never overlap. Before "11" and
    // after "111" give head 2 and tail 0, so the inserted text is "1".
    while (tail < shorter - head &&
           before.at(before.size() - 1 - tail) == after.at(after.size() - 1 - tail)) {
        ++tail;
    }
    return after.mid(head, after.size() - head - tail);
}
