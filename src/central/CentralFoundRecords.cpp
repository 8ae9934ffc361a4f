/*
 * Serves a central lookup's records by position through two caches. One is a page of kPageIds ids,
 * fetched with the filter and the id bound. The other is a page of kPageRecords whole rows,
 * fetched by those ids. rowAt finds the row page that holds a position, and loadRecords fills it,
 * calling loadPage for any page of ids it lacks.
 */
#include "central/CentralFoundRecords.h"

#include "central/PgConnection.h"
#include "central/PgError.h"
#include "records/RecordColumns.h"

#include <QHash>
#include <QStringList>
#include <algorithm>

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

// Reading on from the page before goes on from its last id, so that reading every record in
// order (an export, a printout) costs one pass over the table, not one per page.
void CentralFoundRecords::loadPage(qint64 start) {
    // The filter's own parameters come first, so the numbers that parameter() hands out continue
    // after them.
    std::vector<PgConnection::Value> values = filter_.values;
    const auto parameter = [&values](qint64 value) {
        values.push_back(QByteArray::number(value));
        return QStringLiteral("$%1").arg(values.size());
    };
    QString sql = QStringLiteral("SELECT id FROM record WHERE (%1) AND id <= %2")
                      .arg(filter_.condition, parameter(lastId_));
    // The query can go on after the last id only when a full page of ids ends just before `start`;
    // otherwise OFFSET skips to `start`. For example, after the ids for positions 0–499, a read at
    // 500 asks for ids greater than the 500th id.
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
    const QVariantList& row = rowAt(position);
    return RecordColumns(columnNames()).read([&row](int column) { return row.value(column); });
}

QVariantList CentralFoundRecords::values(qint64 position) {
    return rowAt(position);
}

QStringList CentralFoundRecords::columnNames() const {
    if (columnNames_.isEmpty()) {
        // A query for no rows still names every column of the table.
        const PgResult none = connection_->exec(QStringLiteral("SELECT * FROM record LIMIT 0"));
        for (int column = 0; column < none.columns(); ++column) {
            columnNames_.append(none.name(column));
        }
    }
    return columnNames_;
}

const QVariantList& CentralFoundRecords::rowAt(qint64 position) {
    if (position < 0 || position >= count()) {
        throw AppError(ErrorNumber::NoCurrentRecord,
                       QStringLiteral("没有第 %1 条记录。").arg(position + 1));
    }
    // Rounds down to the start of the record page: with kPageRecords at 50, position 123 lies in
    // the page that starts at 120.
    const qint64 start = position - position % kPageRecords;
    if (start != recordsStart_) {
        loadRecords(start);
    }
    const std::optional<QVariantList>& row = records_.at(static_cast<size_t>(position - start));
    if (!row) {
        throw goneError(position);
    }
    return *row;
}

// The ids of a page are asked for together; a record deleted since the lookup leaves its place
// empty, and only reading that place fails.
void CentralFoundRecords::loadRecords(qint64 start) {
    // The last page stops at count_: with 120 records, the page from 100 holds 20 places.
    const qint64 end = std::min(start + kPageRecords, count_);
    QVector<qint64> ids;
    QStringList idTexts;
    for (qint64 position = start; position < end; ++position) {
        // Because kPageRecords divides kPageIds and `start` is aligned, one record page needs at
        // most one page of ids.
        const qint64 pageStart = position - position % kPageIds;
        if (pageStart != pageStart_) {
            loadPage(pageStart);
        }
        // Fewer ids than were counted, as when records were deleted since the count, end the page
        // early; the places past them stay empty.
        if (position - pageStart >= pageIds_.size()) {
            break;
        }
        ids.append(pageIds_.at(position - pageStart));
        idTexts.append(QString::number(ids.back()));
    }
    // The ids go as one array-literal parameter such as {7,8,9}, so a page of records costs one
    // query.
    const PgResult rows = connection_->exec(
        QStringLiteral("SELECT * FROM record WHERE id = ANY($1::bigint[]) ORDER BY id"),
        {(QLatin1Char('{') + idTexts.join(QLatin1Char(',')) + QLatin1Char('}')).toUtf8()});
    QStringList names;
    for (int column = 0; column < rows.columns(); ++column) {
        names.append(rows.name(column));
    }
    columnNames_ = names;
    const qsizetype idColumn = names.indexOf(QLatin1String("id"));
    QHash<qint64, int> rowOfId;
    for (int row = 0; row < rows.rows(); ++row) {
        // Rows are matched back to their places by id, because the row of a deleted record is
        // simply missing.
        rowOfId.insert(rows.text(row, static_cast<int>(idColumn)).toLongLong(), row);
    }
    recordsStart_ = -1;
    records_.assign(static_cast<size_t>(end - start), std::nullopt);
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (const auto found = rowOfId.constFind(ids.at(i)); found != rowOfId.cend()) {
            records_[static_cast<size_t>(i)] = rowOf(rows, *found);
        }
    }
    recordsStart_ = start;
}

QVariantList CentralFoundRecords::rowOf(const PgResult& result, int row) {
    QVariantList values;
    for (int column = 0; column < result.columns(); ++column) {
        if (result.isNull(row, column)) {
            values.append(QVariant());
        } else if (result.isBoolean(column)) {
            // The server sends a truth value in text form as t or f.
            values.append(result.text(row, column) == QLatin1String("t"));
        } else {
            values.append(result.text(row, column));
        }
    }
    return values;
}
