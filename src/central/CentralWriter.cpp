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
    QStringList arrays;
    for (int column = 0; column < columns.size(); ++column) {
        requirePlainIdentifier(columns[column]);
        arrays.append(
            QStringLiteral("$%1::%2").arg(column + 2).arg(arrayType(types.value(column))));
    }
    return QStringLiteral("INSERT INTO record (station, %1) SELECT $1, * FROM unnest(%2) "
                          "ON CONFLICT (station, mainid) DO NOTHING")
        .arg(columns.join(QStringLiteral(", ")), arrays.join(QStringLiteral(", ")));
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

// One array a column, so a batch of any size is one statement of few parameters.
qint64 CentralWriter::insert(PgConnection& connection, const QString& station,
                             const OutboxBatch& batch) {
    if (batch.isEmpty()) {
        return 0;
    }
    std::vector<PgConnection::Value> values{station.toUtf8()};
    for (int column = 0; column < batch.columns.size(); ++column) {
        QByteArray array = "{";
        for (size_t row = 0; row < batch.rows.size(); ++row) {
            if (row > 0) {
                array += ',';
            }
            array += element(batch.rows[row].values.value(column));
        }
        values.emplace_back(array + '}');
    }
    return connection.exec(statement(batch.columns, batch.types), values).affected();
}
