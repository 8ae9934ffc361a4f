#pragma once

#include "params/ParameterField.h"

#include <QString>

// The parameter fields of the entry screen as the keypad and the operator's edits see them: each
// field has a code 1 to 24 (CurrentField), a maximum length and the characters it accepts.
class EntryField {
public:
    static constexpr int kFirstCode = 1;
    static constexpr int kLastCode = 24;

    struct Place {
        ParameterField field;
        int slot;
    };

    // txtExport(n) is n, txtOver(n) 6 + n, txtExt(n) 12 + n, txtTime(n) 18 + n.
    static int code(ParameterField field, int slot);
    static Place placeOf(int code);

    static int maxLength(ParameterField field);
    // The one rule for whatever the operator puts into a field, typed key by key or pasted,
    // dropped or composed at once: the edit that turns `before` into `after` brings only digits,
    // and a point in the second and third fields, and leaves the text within the maximum length
    // (or no longer than it was). Removing characters is always allowed.
    static bool acceptsEdit(ParameterField field, const QString& before, const QString& after);
    // Whether `inserted` characters written over `selected` ones keep a text of `length` within
    // the field's maximum.
    static bool fits(ParameterField field, int length, int selected, int inserted);

private:
    static bool accepts(ParameterField field, QChar character);
    static QString insertedBy(const QString& before, const QString& after);
};
