#pragma once

#include "params/ParameterField.h"
#include "params/ParameterGroup.h"

#include <QString>
#include <optional>

// The checks a group passes before it is stored and sent: slots 1 to 6 in order, within a slot
// the fields in the order of the rules; the first rule that fails is the one reported.
class ParameterValidator {
public:
    struct Failure {
        int slot = 0;
        ParameterField field = ParameterField::First;
        QString message;

        friend bool operator==(const Failure&, const Failure&) = default;
    };

    static std::optional<Failure> firstFailure(const ParameterGroup& group);

private:
    static std::optional<Failure> slotFailure(const ParameterGroup::Slot& slot, int number);
};
