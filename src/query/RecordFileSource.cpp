#include "query/RecordFileSource.h"

#include "common/AppError.h"
#include "platform/Database.h"
#include "platform/QueryResult.h"
#include "platform/RecordSet.h"
#include "platform/TableColumns.h"
#include "query/RecordFileFilter.h"
#include "query/RecordFileRows.h"
#include "records/RecordColumns.h"

#include <QStringList>

namespace {
const QString kTable = QStringLiteral("record");
} // namespace

RecordFileSource::RecordFileSource(QString password) : password_(std::move(password)) {}

RecordFileSource::~RecordFileSource() = default;

void RecordFileSource::open(const QString& path) {
    database_.reset();
    auto database = std::make_shared<Database>();
    database->open(path, password_, Database::Access::ReadOnly);
    checkRecordTable(*database);
    database_ = std::move(database);
}

// Found at open rather than at the first read, so that such a file is never taken for opened.
void RecordFileSource::checkRecordTable(Database& database) {
    const TableColumns columns = database.columns(kTable);
    QStringList names;
    for (int i = 0; i < columns.count(); ++i) {
        names.append(columns.name(i));
    }
    const RecordColumns layout(names);
}

// Every record is walked in the table itself, so opening a file of a million records reads its
// row count and one row; a lookup keeps only the rowids it found.
std::unique_ptr<FoundRecords> RecordFileSource::find(const QueryConditions& conditions) {
    if (!database_) {
        throw AppError(ErrorNumber::DatabaseQuery, QStringLiteral("没有打开记录文件。"));
    }
    if (conditions.isEmpty()) {
        return std::make_unique<RecordFileRows<RecordSet>>(database_, kTable);
    }
    const RecordFileFilter filter = RecordFileFilter::of(conditions);
    return std::make_unique<RecordFileRows<QueryResult>>(database_, kTable, filter.condition,
                                                         filter.values);
}
