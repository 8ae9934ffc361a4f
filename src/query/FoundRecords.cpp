/*
 * Gives sources that cannot export CSV a column listing and per-record values that both raise the
 * same DatabaseQuery error.
 */
#include "query/FoundRecords.h"

#include "common/AppError.h"

namespace {
AppError cannotExport() {
    return AppError(ErrorNumber::DatabaseQuery, QStringLiteral("这个记录来源不能导出 CSV。"));
}
} // namespace

QStringList FoundRecords::columnNames() const {
    throw cannotExport();
}

QVariantList FoundRecords::values(qint64) {
    throw cannotExport();
}
