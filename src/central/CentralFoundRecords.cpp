#include "central/CentralFoundRecords.h"

#include "central/PgConnection.h"
#include "central/PgError.h"
#include "records/RecordColumns.h"

#include <QStringList>

namespace {
AppError goneError(qint64 position) {
    return AppError(ErrorNumber::NoCurrentRecord,
                    QStringLiteral("第 %1 条记录已不在中心数据库中。").arg(position + 1));
}
} // namespace

CentralFoundRecords::CentralFoundRecords(std::shared_ptr<PgConnection> connection,
                                         CentralFilter filter, qint64 count, qint64 lastId)
    : connection_(std::move(connection)), filter_(std::move(filter)), count_(count),
      lastId_(lastId) {}

qint64 CentralFoundRecords::idAt(qint64 position) {
    const qint64 start = position - position % kPageIds;
    if (start != pageStart_) {
        loadPage(start);
    }
    if (position - start >= pageIds_.size()) {
        throw goneError(position);
    }
    return pageIds_.at(position - start);
}

// Reading on from the page before goes on from its last id, so that reading every record in
// order (an export, a printout) costs one pass over the table, not one per page.
void CentralFoundRecords::loadPage(qint64 start) {
    std::vector<PgConnection::Value> values = filter_.values;
    const auto parameter = [&values](qint64 value) {
        values.push_back(QByteArray::number(value));
        return QStringLiteral("$%1").arg(values.size());
    };
    QString sql = QStringLiteral("SELECT id FROM record WHERE (%1) AND id <= %2")
                      .arg(filter_.condition, parameter(lastId_));
    const bool followsPage = start == pageStart_ + kPageIds && pageIds_.size() == kPageIds;
    if (followsPage) {
        sql += QStringLiteral(" AND id > %1 ORDER BY id LIMIT %2")
                   .arg(parameter(pageIds_.back()), parameter(kPageIds));
    } else {
        sql += QStringLiteral(" ORDER BY id LIMIT %1 OFFSET %2")
                   .arg(parameter(kPageIds), parameter(start));
    }
    const PgResult page = connection_->exec(sql, values);
    pageStart_ = -1;
    pageIds_.clear();
    pageIds_.reserve(page.rows());
    for (int row = 0; row < page.rows(); ++row) {
        pageIds_.append(page.text(row, 0).toLongLong());
    }
    pageStart_ = start;
}

TestRecord CentralFoundRecords::read(qint64 position) {
    if (position < 0 || position >= count()) {
        throw AppError(ErrorNumber::NoCurrentRecord,
                       QStringLiteral("没有第 %1 条记录。").arg(position + 1));
    }
    const PgResult row = connection_->exec(QStringLiteral("SELECT * FROM record WHERE id = $1"),
                                           {QByteArray::number(idAt(position))});
    if (row.rows() != 1) {
        throw goneError(position);
    }
    QStringList names;
    for (int column = 0; column < row.columns(); ++column) {
        names.append(row.name(column));
    }
    return RecordColumns(names).read([&row](int column) -> QVariant {
        if (row.isNull(0, column)) {
            return {};
        }
        const QString text = row.text(0, column);
        return row.isBoolean(column) ? QVariant(text == QLatin1String("t")) : QVariant(text);
    });
}
