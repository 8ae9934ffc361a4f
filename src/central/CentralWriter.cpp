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

namespace {
// The seal's arrays after the record's columns: its place in the chain, then the head the station
// signed after it (of which the server keeps the newest per chain).
struct SealArray {
    const char* name;
    const char* type;
};
constexpr SealArray kSealArrays[] = {
    {"seal_chain", "text[]"},
    {"seal_seq", "bigint[]"},
    {"seal_row", "bigint[]"},
    {"seal_previous", "bytea[]"},
    {"seal", "bytea[]"},
    {"head_key", "bytea[]"},
    {"head_first_row", "bigint[]"},
    {"head_older_rows", "bigint[]"},
    {"head_signature", "bytea[]"},
};
// How many of them are columns of table record; the others go to seal_head.
constexpr int kSealRecordColumns = 5;

template <std::size_t N> QByteArray bytea(const std::array<unsigned char, N>& bytes) {
    return "\\\\x" + QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(N)).toHex();
}
} // namespace

QString CentralWriter::statement(const QStringList& columns, const QStringList& types) {
    QStringList arrays{QStringLiteral("$1::text[]"), QStringLiteral("$2::text[]")};
    for (int column = 0; column < columns.size(); ++column) {
        requirePlainIdentifier(columns[column]);
        arrays.append(
            QStringLiteral("$%1::%2").arg(column + 3).arg(arrayType(types.value(column))));
    }
    QStringList sealNames;
    for (const SealArray& seal : kSealArrays) {
        arrays.append(
            QStringLiteral("$%1::%2").arg(arrays.size() + 1).arg(QLatin1String(seal.type)));
        sealNames.append(QLatin1String(seal.name));
    }
    const QString names = QStringLiteral("station, digest, ") + columns.join(QStringLiteral(", "));
    const QString stored = names + QStringLiteral(", ") +
                           sealNames.mid(0, kSealRecordColumns).join(QStringLiteral(", "));
    // The rows inserted are not yet visible to the statement's own reading of the table, so a row
    // counts as held when it was inserted now or was there before. The newest head of each chain
    // in the batch replaces an older one the server holds, never a newer.
    return QStringLiteral(
               "WITH incoming AS (SELECT * FROM unnest(%1) WITH ORDINALITY AS incoming(%2, n)), "
               "inserted AS (INSERT INTO record (%4) SELECT %4 FROM incoming "
               "ON CONFLICT (station, mainid, digest) DO NOTHING "
               "RETURNING station, mainid, digest), "
               "heads AS (INSERT INTO seal_head (station, chain, station_key, first_row, "
               "older_rows, sealed, last_row, last_seal, signature) "
               "SELECT DISTINCT ON (station, seal_chain) station, seal_chain, head_key, "
               "head_first_row, head_older_rows, seal_seq, seal_row, seal, head_signature "
               "FROM incoming WHERE head_signature IS NOT NULL "
               "ORDER BY station, seal_chain, seal_seq DESC "
               "ON CONFLICT (station, chain) DO UPDATE SET station_key = EXCLUDED.station_key, "
               "first_row = EXCLUDED.first_row, older_rows = EXCLUDED.older_rows, "
               "sealed = EXCLUDED.sealed, last_row = EXCLUDED.last_row, "
               "last_seal = EXCLUDED.last_seal, signature = EXCLUDED.signature, received = now() "
               "WHERE seal_head.sealed < EXCLUDED.sealed) "
               "SELECT n FROM incoming i WHERE NOT EXISTS (SELECT 1 FROM inserted r WHERE %3) "
               "AND NOT EXISTS (SELECT 1 FROM record r WHERE %3) ORDER BY n")
        .arg(arrays.join(QStringLiteral(", ")),
             names + QStringLiteral(", ") + sealNames.join(QStringLiteral(", ")),
             QStringLiteral("r.station = i.station AND r.mainid IS NOT DISTINCT FROM i.mainid "
                            "AND r.digest = i.digest"),
             stored);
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

// In the order of kSealArrays; NULL in each for a row without a seal.
std::vector<QByteArray> CentralWriter::sealArrays(const OutboxBatch& batch) {
    std::vector<std::vector<QByteArray>> arrays(std::size(kSealArrays));
    for (const OutboxBatch::Row& row : batch.rows) {
        const std::optional<SealLink>& seal = row.seal;
        if (!seal) {
            for (std::vector<QByteArray>& elements : arrays) {
                elements.push_back(QByteArrayLiteral("NULL"));
            }
            continue;
        }
        // A record whose head came later goes without one; a later record brings it.
        const bool head = seal->signsItself();
        const QByteArray none = QByteArrayLiteral("NULL");
        const QByteArray values[] = {
            element(seal->chain),
            QByteArray::number(seal->seq),
            QByteArray::number(seal->row),
            bytea(seal->previous),
            bytea(seal->seal),
            head ? bytea(seal->head.station) : none,
            head ? QByteArray::number(seal->head.firstRow) : none,
            head ? QByteArray::number(seal->head.olderRows) : none,
            head ? bytea(seal->head.signature) : none,
        };
        for (std::size_t i = 0; i < arrays.size(); ++i) {
            arrays[i].push_back(values[i]);
        }
    }
    std::vector<QByteArray> texts;
    for (const std::vector<QByteArray>& elements : arrays) {
        texts.push_back(array(elements));
    }
    return texts;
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
    for (const QByteArray& seal : sealArrays(batch)) {
        values.emplace_back(seal);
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
