#include "central/CentralWriter.h"

#include "central/OutboxBatch.h"
#include "common/AppError.h"

#include <QRegularExpression>

namespace {
void requirePlainIdentifier(const QString& column) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plain.match(column).hasMatch()) {
        throw AppError(ErrorNumber::NoSuchField,
                       QStringLiteral("纪录表的列名“%1”不能用于中心数据库。").arg(column));
    }
}
} // namespace

QString CentralWriter::statement(const QStringList& columns, int rows) {
    for (const QString& column : columns) {
        requirePlainIdentifier(column);
    }
    const int perRow = int(columns.size()) + 1;
    QString sql = QStringLiteral("INSERT INTO record (station, ") +
                  columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES ");
    int parameter = 1;
    for (int row = 0; row < rows; ++row) {
        sql += row == 0 ? QStringLiteral("(") : QStringLiteral(", (");
        for (int column = 0; column < perRow; ++column) {
            sql += (column == 0 ? QStringLiteral("$") : QStringLiteral(", $")) +
                   QString::number(parameter++);
        }
        sql += QLatin1Char(')');
    }
    return sql + QStringLiteral(" ON CONFLICT (station, mainid) DO NOTHING");
}

PgConnection::Value CentralWriter::valueOf(const QVariant& value) {
    if (value.isNull()) {
        return std::nullopt;
    }
    if (value.typeId() == QMetaType::Bool) {
        return value.toBool() ? QByteArray("true") : QByteArray("false");
    }
    return value.toString().toUtf8();
}

qint64 CentralWriter::insert(PgConnection& connection, const QString& station,
                             const OutboxBatch& batch) {
    if (batch.isEmpty()) {
        return 0;
    }
    std::vector<PgConnection::Value> values;
    values.reserve(batch.rows.size() * static_cast<size_t>(batch.columns.size() + 1));
    const QByteArray stationValue = station.toUtf8();
    for (const OutboxBatch::Row& row : batch.rows) {
        values.emplace_back(stationValue);
        for (const QVariant& value : row.values) {
            values.push_back(valueOf(value));
        }
    }
    return connection.exec(statement(batch.columns, int(batch.rows.size())), values).affected();
}
