#pragma once

#include "printing/ReportOp.h"

#include <QtGlobal>
#include <vector>

// The pages of one printed document, laid out one at a time as they are drawn, so that a long
// document never sits in memory whole.
class ReportPages {
public:
    virtual ~ReportPages() = default;

    virtual qint64 pageCount() const = 0;
    // Page 0 to pageCount() - 1, without NewPage operations. Raises AppError when what it shows
    // cannot be read.
    virtual std::vector<ReportOp> page(qint64 index) = 0;
};
