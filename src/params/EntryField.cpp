#include "params/EntryField.h"

#include "common/ItemKind.h"

namespace {

constexpr char16_t kBackspace = 8;

} // namespace

int EntryField::code(ParameterField field, int slot) {
    return kSlotCount * static_cast<int>(field) + slot;
}

EntryField::Place EntryField::placeOf(int code) {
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

bool EntryField::acceptsTyped(ParameterField field, QChar character) {
    if (character.unicode() == kBackspace ||
        (character >= QLatin1Char('0') && character <= QLatin1Char('9'))) {
        return true;
    }
    const bool takesPoint = field == ParameterField::Second || field == ParameterField::Third;
    return takesPoint && character == QLatin1Char('.');
}

bool EntryField::fits(ParameterField field, int length, int selected, int inserted) {
    return length - selected + inserted <= maxLength(field);
}
