#pragma once

#include "SimGroup.h"

#include <QString>
#include <optional>

// A group taken from the settings database the way the parameter window would send it: the
// paraSet row of the active group (SoftSet GroupNow) or of a chosen one, turned into the
// parameter frame and read back from it.
class SyssetGroup {
public:
    struct Loaded {
        int number = 0;
        SimGroup group;
    };

    // Throws AppError for database failures and std::invalid_argument for a row that breaks the
    // table's rules (too few fields, a kind code outside 0 to 6, an unknown mode).
    static Loaded load(const QString& syssetPath, std::optional<int> groupNumber);
};
