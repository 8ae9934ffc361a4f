#pragma once

#include "StoredRows.h"
#include "central/CentralSettings.h"

#include <QStringList>
#include <map>

struct pg_conn;

// The server's table `record` read over a connection of its own through libpq, never through the
// program's classes, so that what the stations sent is judged by an independent reader.
class CentralTable {
public:
    explicit CentralTable(const CentralSettings& server);
    ~CentralTable();
    CentralTable(const CentralTable&) = delete;
    CentralTable& operator=(const CentralTable&) = delete;

    bool isConnected() const;
    // Rows per station; empty until a station has created the table.
    std::map<QString, qint64> countsByStation();
    // The rows one station sent, with the given columns; those named in `truthColumns` come as
    // 0 or 1, as a record file holds them.
    StoredRows rowsOf(const QString& station, const QStringList& columns,
                      const QStringList& truthColumns);
    // "station|mainid" of every key the table holds more than once.
    QStringList repeatedKeys();

private:
    QList<StoredRow> query(const QString& sql, const QStringList& parameters = {});

    pg_conn* connection_ = nullptr;
};
