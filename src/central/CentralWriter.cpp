#include "central/CentralWriter.h"

#include "central/OutboxBatch.h"
#include "common/AppError.h"

#include <QRegularExpression>
#include <algorithm>

namespace {
void requirePlainIdentifier(const QString& column) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plain.match(column).hasMatch()) {
        throw AppError(ErrorNumber::NoSuchField,
                       QStringLiteral("记录表的列名“%1”不能用于中心数据库。").arg(column));
    }
}
} // namespace

// Only the types a record table declares; anything else travels as text.
QString CentralWriter::arrayType(const QString& declared) {
    const QString type = declared.trimmed().toLower();
    for (const char* known : {"boolean", "smallint", "integer"}) {
        if (type == QLatin1String(known)) {
            return type + QStringLiteral("[]");
        }
    }
    return QStringLiteral("text[]");
}

QString CentralWriter::statement(const QStringList& columns, const QStringList& types) {
    QStringList arrays{QStringLiteral("$1::text[]"), QStringLiteral("$2::text[]")};
    for (int column = 0; column < columns.size(); ++column) {
        requirePlainIdentifier(columns[column]);
        arrays.append(
            QStringLiteral("$%1::%2").arg(column + 3).arg(arrayType(types.value(column))));
    }
    const QString names = QStringLiteral("station, digest, ") + columns.join(QStringLiteral(", "));
    // The rows inserted are not yet visible to the statement's own reading of the table, so a row
    // counts as held when it was inserted now or was there before.
    return QStringLiteral(
               "WITH incoming AS (SELECT * FROM unnest(%1) WITH ORDINALITY AS incoming(%2, n)), "
               "inserted AS (INSERT INTO record (%2) SELECT %2 FROM incoming "
               "ON CONFLICT (station, mainid, digest) DO NOTHING "
               "RETURNING station, mainid, digest) "
               "SELECT n FROM incoming i WHERE NOT EXISTS (SELECT 1 FROM inserted r WHERE %3) "
               "AND NOT EXISTS (SELECT 1 FROM record r WHERE %3) ORDER BY n")
        .arg(arrays.join(QStringLiteral(", ")), names,
             QStringLiteral("r.station = i.station AND r.mainid IS NOT DISTINCT FROM i.mainid "
                            "AND r.digest = i.digest"));
}

QByteArray CentralWriter::element(const QVariant& value) {
    if (value.isNull()) {
        return QByteArrayLiteral("NULL");
    }
    const QByteArray text = value.typeId() == QMetaType::Bool
                                ? QByteArray(value.toBool() ? "true" : "false")
                                : value.toString().toUtf8();
    QByteArray quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + '"';
}

QByteArray CentralWriter::array(const std::vector<QByteArray>& elements) {
    QByteArray text = "{";
    for (size_t i = 0; i < elements.size(); ++i) {
        if (i > 0) {
            text += ',';
        }
        text += elements[i];
    }
    return text + '}';
}

// One array a column, so a batch of any size is one statement of few parameters.
std::vector<PgConnection::Value> CentralWriter::parameters(const QString& station,
                                                           const OutboxBatch& batch) {
    std::vector<QByteArray> stations;
    std::vector<QByteArray> digests;
    for (const OutboxBatch::Row& row : batch.rows) {
        stations.push_back(element(row.stationOr(station)));
        digests.push_back(element(row.digest));
    }
    std::vector<PgConnection::Value> values{array(stations), array(digests)};
    for (int column = 0; column < batch.columns.size(); ++column) {
        std::vector<QByteArray> elements;
        for (const OutboxBatch::Row& row : batch.rows) {
            elements.push_back(element(row.values.value(column)));
        }
        values.emplace_back(array(elements));
    }
    return values;
}

std::vector<qint64> CentralWriter::insert(PgConnection& connection, const QString& station,
                                          const OutboxBatch& batch) {
    if (batch.isEmpty()) {
        return {};
    }
    const PgResult missing =
        connection.exec(statement(batch.columns, batch.types), parameters(station, batch));
    std::vector<qint64> ids;
    for (int row = 0; row < missing.rows(); ++row) {
        ids.push_back(batch.rows.at(missing.text(row, 0).toULongLong() - 1).id);
    }
    return ids.empty() ? ids : stillMissing(connection, station, batch, ids);
}

// A row another session committed while the insert ran was skipped by the insert and not seen
// by its reading: it is asked for again before it counts as missing.
std::vector<qint64> CentralWriter::stillMissing(PgConnection& connection, const QString& station,
                                                const OutboxBatch& batch,
                                                const std::vector<qint64>& ids) {
    std::vector<qint64> missing;
    for (const OutboxBatch::Row& row : batch.rows) {
        if (std::find(ids.begin(), ids.end(), row.id) == ids.end()) {
            continue;
        }
        const QVariant mainId = batch.mainIdOf(row);
        const PgResult found = connection.exec(
            QStringLiteral("SELECT 1 FROM record WHERE station = $1 AND mainid IS NOT DISTINCT "
                           "FROM $2 AND digest = $3"),
            {row.stationOr(station).toUtf8(),
             mainId.isNull() ? PgConnection::Value()
                             : PgConnection::Value(mainId.toString().toUtf8()),
             row.digest.toUtf8()});
        if (found.rows() == 0) {
            missing.push_back(row.id);
        }
    }
    return missing;
}
