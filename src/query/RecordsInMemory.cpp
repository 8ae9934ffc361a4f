/*
 * Holds records read ahead in a vector and hands each back by its zero-based position.
 */
#include "query/RecordsInMemory.h"

#include "common/AppError.h"

TestRecord RecordsInMemory::read(qint64 position) {
    // The message counts from one, so position 4 is reported as record 5.
    if (position < 0 || position >= count()) {
        throw AppError(ErrorNumber::NoCurrentRecord,
                       QStringLiteral("没有第 %1 条记录。").arg(position + 1));
    }
    return records_[static_cast<size_t>(position)];
}
