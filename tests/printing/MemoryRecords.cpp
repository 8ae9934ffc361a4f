/*
 * Reads a held record, throwing NoCurrentRecord when position equals unreadable.
 */
#include "printing/MemoryRecords.h"

#include "common/AppError.h"

TestRecord MemoryRecords::read(qint64 position) {
    if (position == unreadable) {
        throw AppError(ErrorNumber::NoCurrentRecord, QStringLiteral("记录已不在文件中。"));
    }
    return records_.at(position);
}
