#pragma once

#include "query/QueryConditions.h"

#include <QString>
#include <array>

// The condition part of the query window as the operator left it: the six check boxes, the six
// text boxes and the verdict list, indexed 1 to 6 as the window numbers them.
struct QueryForm {
    static constexpr int kBoxes = 6;
    // The verdict list's entries: 0 "不合格", 1 "合  格"; -1 when none is selected.
    static constexpr int kFailedEntry = 0;

    std::array<bool, kBoxes + 1> Check{};
    std::array<QString, kBoxes + 1> TXT{};
    int passEntry = -1;

    // The conditions of the ticked boxes, with their texts exactly as typed except the dates,
    // which are compared as eight digits. A date without a last date asks for that one day; any
    // verdict state but "不合格" asks for passed records.
    QueryConditions conditions() const;
};
