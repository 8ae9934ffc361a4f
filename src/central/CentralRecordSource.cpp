/*
 * Opens the central database for the query window and runs its lookups. open checks that the
 * record table exists and keeps that connection. find spends it on the first lookup and opens a
 * fresh one for each lookup after. Each lookup counts the matches and takes the largest matching
 * id as their bound.
 */
#include "central/CentralRecordSource.h"

#include "central/CentralFilter.h"
#include "central/CentralFoundRecords.h"
#include "central/PgConnection.h"
#include "central/PgError.h"

CentralRecordSource::CentralRecordSource(CentralSettings settings)
    : settings_(std::move(settings)) {}

CentralRecordSource::~CentralRecordSource() = default;

void CentralRecordSource::open(const QString& station) {
    // The source is marked closed first, so a failed open leaves it closed and without a
    // connection.
    open_ = false;
    opened_.reset();
    auto connection = std::make_unique<PgConnection>(settings_);
    const PgResult found =
        connection->exec(QStringLiteral("SELECT to_regclass('record') IS NOT NULL"));
    // to_regclass gives NULL for a missing table, so the test reads t only when the table exists.
    if (found.text(0, 0) != QLatin1String("t")) {
        throw PgError(PgError::kStatementFailed, QStringLiteral("中心数据库中还没有记录表。"));
    }
    station_ = station.trimmed();
    opened_ = std::move(connection);
    open_ = true;
}

std::unique_ptr<FoundRecords> CentralRecordSource::find(const QueryConditions& conditions) {
    if (!open_) {
        throw AppError(ErrorNumber::DatabaseQuery, QStringLiteral("没有连接中心数据库。"));
    }
    std::shared_ptr<PgConnection> connection =
        opened_ ? std::move(opened_) : std::make_unique<PgConnection>(settings_);
    CentralFilter filter = CentralFilter::of(conditions, station_);
    // Records stored after the lookup have larger ids; the bound keeps them out of the count and
    // of every page read later.
    const PgResult found = connection->exec(
        QStringLiteral("SELECT count(*), coalesce(max(id), 0) FROM record WHERE %1")
            .arg(filter.condition),
        filter.values);
    const qint64 count = found.text(0, 0).toLongLong();
    const qint64 lastId = found.text(0, 1).toLongLong();
    return std::make_unique<CentralFoundRecords>(std::move(connection), std::move(filter), count,
                                                 lastId);
}
