#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class CsvWriter;
class PgConnection;

// What the board's views read from the central database. Every value from a request reaches the
// server only as a bound parameter; every answer is bounded in rows.
namespace BoardQueries {

inline constexpr int kStationTests = 50;
inline constexpr int kProductTests = 500;
// Rows of the CSV read at a time: a day of a hundred stations streams without being held.
inline constexpr int kCsvBatch = 2000;
// A search text or station name longer than this is no barcode or station.
inline constexpr int kLongestText = 200;

// A span of test dates and times (records keep them as "yyyyMMdd" and "HH:mm:ss").
struct Span {
    QDateTime from; // inclusive
    QDateTime to;   // exclusive
};

// The floor: one tile per station known by a heartbeat or by a test today; `only` limits it to
// these stations (empty: all).
QJsonArray floorTiles(PgConnection& db, const QDate& today, const QStringList& only = {});
// The newest tests of these record ids, as the pages add them live.
QJsonArray testsById(PgConnection& db, const std::vector<qint64>& ids);
// One station: its last 50 tests, the pass rate by hour of `today`, the failed items of `shift`.
QJsonObject stationView(PgConnection& db, const QString& station, const QDate& today,
                        const Span& shift);
// Every test of a barcode or product number on every station, newest first, with readings.
QJsonObject productHistory(PgConnection& db, const QString& text);
// The heartbeats: station, seconds since last heard, outbox rows waiting, line state, version.
QJsonArray heartbeats(PgConnection& db);
// The next part of the CSV of the span (the query window's export: BOM, CRLF, RFC 4180,
// neutralised formula cells): at most kCsvBatch records after record id `afterId`, oldest first,
// their 66 columns, the station, the digest and the receive time, after the column names when
// `header`. The id of the last record written; nothing when none was left.
std::optional<qint64> csvPart(PgConnection& db, const Span& span, qint64 afterId, bool header,
                              CsvWriter& writer);

} // namespace BoardQueries
