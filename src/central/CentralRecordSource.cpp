#include "central/CentralRecordSource.h"

#include "central/CentralFilter.h"
#include "central/CentralFoundRecords.h"
#include "central/PgConnection.h"
#include "central/PgError.h"

CentralRecordSource::CentralRecordSource(CentralSettings settings)
    : settings_(std::move(settings)) {}

CentralRecordSource::~CentralRecordSource() = default;

void CentralRecordSource::open(const QString& station) {
    connection_.reset();
    auto connection = std::make_shared<PgConnection>(settings_);
    const PgResult found =
        connection->exec(QStringLiteral("SELECT to_regclass('record') IS NOT NULL"));
    if (found.text(0, 0) != QLatin1String("t")) {
        throw PgError(PgError::kStatementFailed, QStringLiteral("中心数据库中还没有纪录表。"));
    }
    station_ = station.trimmed();
    connection_ = std::move(connection);
}

std::unique_ptr<FoundRecords> CentralRecordSource::find(const QueryConditions& conditions) {
    if (!connection_) {
        throw AppError(ErrorNumber::DatabaseQuery, QStringLiteral("没有连接中心数据库。"));
    }
    const CentralFilter filter = CentralFilter::of(conditions, station_);
    const PgResult found = connection_->exec(
        QStringLiteral("SELECT id FROM record WHERE %1 ORDER BY id").arg(filter.condition),
        filter.values);
    QVector<qint64> ids;
    ids.reserve(found.rows());
    for (int row = 0; row < found.rows(); ++row) {
        ids.append(found.text(row, 0).toLongLong());
    }
    return std::make_unique<CentralFoundRecords>(connection_, std::move(ids));
}
