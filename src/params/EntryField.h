#pragma once

#include "params/ParameterField.h"

#include <QChar>

// The parameter fields of the entry screen as the keypad and the key filter see them: each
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
    // Digits and Backspace everywhere; the point only in the second and third fields.
    static bool acceptsTyped(ParameterField field, QChar character);
    // Whether `inserted` characters written over `selected` ones keep a text of `length` within
    // the field's maximum.
    static bool fits(ParameterField field, int length, int selected, int inserted);
};
