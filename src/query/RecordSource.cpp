/*
 * Refuses a CSV export by raising AppError, writing nothing to the device.
 */
#include "query/RecordSource.h"

#include "common/AppError.h"

void RecordSource::exportCsv(const QueryConditions&, QIODevice&) {
    throw AppError(ErrorNumber::DatabaseQuery, QStringLiteral("这个纪录来源不能导出 CSV。"));
}
