/*
 * Reads the server's `record` table over a libpq connection that the test opens itself. The
 * constructor connects with the host, port, database, user and password from the settings, always
 * with TLS off and UTF-8 text. query sends parameterised text statements through run and converts
 * the result through allRows into lists of optional strings. countsByStation, rowsOf and
 * repeatedKeys all build on query. A failure becomes a gtest failure plus an empty result, not an
 * exception.
 */
#include "CentralTable.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <memory>
#include <vector>

namespace {
// Lets unique_ptr free each PGresult with PQclear when it goes out of scope, including on the
// failure path.
struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// The rows of a query with text parameters; none, and a failed test step, when it fails.
Result run(PGconn* connection, const QString& sql, const QStringList& parameters) {
    // The UTF-8 copies stay in texts until the call ends. Pointers into them are taken only once
    // texts is complete, so no later push_back can move an element they point into.
    std::vector<QByteArray> texts;
    for (const QString& parameter : parameters) {
        texts.push_back(parameter.toUtf8());
    }
    std::vector<const char*> values;
    for (const QByteArray& text : texts) {
        values.push_back(text.constData());
    }
    // Null parameter types let the server infer them. Null lengths and formats plus result format
    // 0 mean everything travels as text.
    Result result(PQexecParams(connection, sql.toUtf8().constData(),
                               static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                               nullptr, 0));
    // Only a status with rows counts as success, so a statement that returns no rows
    // (PGRES_COMMAND_OK) is also reported as a failure.
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
        ADD_FAILURE() << sql.toStdString() << ": " << PQerrorMessage(connection);
        // An empty Result is a null pointer, which allRows reads as no rows.
        return {};
    }
    return result;
}

StoredValue valueAt(const PGresult* result, int row, int column) {
    // SQL NULL becomes an empty optional, which stays distinct from an empty string.
    if (PQgetisnull(result, row, column)) {
        return {};
    }
    return QString::fromUtf8(PQgetvalue(result, row, column));
}

QList<StoredRow> allRows(const PGresult* result) {
    QList<StoredRow> rows;
    // Checking for null in the loop condition means a failed query yields an empty list.
    for (int row = 0; result != nullptr && row < PQntuples(result); ++row) {
        StoredRow values;
        for (int column = 0; column < PQnfields(result); ++column) {
            values.append(valueAt(result, row, column));
        }
        rows.append(values);
    }
    return rows;
}
} // namespace

CentralTable::CentralTable(const CentralSettings& server) {
    const QByteArray host = server.host.toUtf8();
    const QByteArray port = server.port.toUtf8();
    const QByteArray database = server.database.toUtf8();
    const QByteArray user = server.user.toUtf8();
    const QByteArray password = server.password.toUtf8();
    // keys and values are parallel arrays that both end in nullptr. The last argument, 0, makes
    // libpq take dbname literally.
    const char* const keys[] = {"host",     "port",    "dbname",          "user",
                                "password", "sslmode", "client_encoding", nullptr};
    const char* const values[] = {host.constData(),
                                  port.constData(),
                                  database.constData(),
                                  user.constData(),
                                  password.constData(),
                                  "disable",
                                  "UTF8",
                                  nullptr};
    // PQconnectdbParams returns a connection object even on failure, and the destructor finishes
    // it either way.
    connection_ = PQconnectdbParams(keys, values, 0);
    if (PQstatus(connection_) != CONNECTION_OK) {
        ADD_FAILURE() << "cannot reach the central database: " << PQerrorMessage(connection_);
    }
}

CentralTable::~CentralTable() {
    PQfinish(connection_);
}

bool CentralTable::isConnected() const {
    return PQstatus(connection_) == CONNECTION_OK;
}

QList<StoredRow> CentralTable::query(const QString& sql, const QStringList& parameters) {
    return allRows(run(connection_, sql, parameters).get());
}

std::map<QString, qint64> CentralTable::countsByStation() {
    std::map<QString, qint64> counts;
    const QList<StoredRow> exists =
        query(QStringLiteral("SELECT (to_regclass('record') IS NOT NULL)::text"));
    // QList::value gives a default element when the index is out of range. So a failed query, or
    // to_regclass giving NULL for a missing table, both end up not equal to "true".
    if (exists.value(0).value(0) != QStringLiteral("true")) {
        return counts;
    }
    for (const StoredRow& row :
         query(QStringLiteral("SELECT station, count(*) FROM record GROUP BY station"))) {
        // psql-style text is returned, so the count arrives as a string and is parsed here.
        counts[row.value(0).value_or(QString())] = row.value(1).value_or(QString()).toLongLong();
    }
    return counts;
}

StoredRows CentralTable::rowsOf(const QString& station, const QStringList& columns,
                                const QStringList& truthColumns) {
    // mainid is selected first so it can be taken off each row as the key.
    QStringList selected{QStringLiteral("mainid")};
    for (const QString& column : columns) {
        // For example, columns {"a", "ok"} with truth {"ok"} give "SELECT mainid, a::text,
        // ok::int::text FROM record WHERE station = $1", so true reads as "1". Only the station
        // goes in as a parameter; column names are spliced into the text.
        selected.append(column + (truthColumns.contains(column) ? QStringLiteral("::int::text")
                                                                : QStringLiteral("::text")));
    }
    StoredRows rows;
    for (StoredRow row : query(QStringLiteral("SELECT %1 FROM record WHERE station = $1")
                                   .arg(selected.join(QStringLiteral(", "))),
                               {station})) {
        // The row is a copy, so takeFirst only strips mainid from it. A later row with the same
        // mainid overwrites the earlier one.
        const QString mainId = row.takeFirst().value_or(QString());
        rows[mainId] = row;
    }
    return rows;
}

QStringList CentralTable::repeatedKeys() {
    QStringList keys;
    for (const StoredRow& row :
         query(QStringLiteral("SELECT station || '|' || mainid FROM record GROUP BY station, "
                              "mainid HAVING count(*) > 1"))) {
        keys.append(row.value(0).value_or(QString()));
    }
    return keys;
}
