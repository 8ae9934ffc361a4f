/*
 * Builds the board's JSON views and CSV parts from the central database's record and
 * station_status tables, each through parameterised queries on a connection the caller supplies.
 * kTestColumns and testAt go together: testAt reads ten consecutive columns in that list's order,
 * so a query can embed the list more than once and read each copy at its own offset. Failed items
 * come back from SQL as comma-joined codes, which itemNames turns into names. Date and time
 * filters compare text and rely on the fixed-width record formats.
 */
#include "board/BoardQueries.h"

#include "central/PgConnection.h"
#include "central/PgResult.h"
#include "common/ItemKind.h"
#include "query/CsvWriter.h"
#include "records/TestRecord.h"

#include <QHash>
#include <utility>

namespace {

// Records keep the test date as eight digits and the time as the station showed it.
constexpr const char* kDate = "yyyyMMdd";
// A record's date and time, joined with a space, compare as text in time order because both parts
// are fixed width with the largest unit first. This is how the span queries cut to the second.
constexpr const char* kStamp = "yyyyMMdd HH:mm:ss";

// The names of the items of kinds 1 to 6 whose pass flag is not true, joined by "、".
const QString kFailedItems =
    QStringLiteral("array_to_string(array_remove(ARRAY["
                   "CASE WHEN r.kind1 BETWEEN 1 AND 6 AND r.pass1 IS NOT TRUE THEN r.kind1 END,"
                   "CASE WHEN r.kind2 BETWEEN 1 AND 6 AND r.pass2 IS NOT TRUE THEN r.kind2 END,"
                   "CASE WHEN r.kind3 BETWEEN 1 AND 6 AND r.pass3 IS NOT TRUE THEN r.kind3 END,"
                   "CASE WHEN r.kind4 BETWEEN 1 AND 6 AND r.pass4 IS NOT TRUE THEN r.kind4 END,"
                   "CASE WHEN r.kind5 BETWEEN 1 AND 6 AND r.pass5 IS NOT TRUE THEN r.kind5 END,"
                   "CASE WHEN r.kind6 BETWEEN 1 AND 6 AND r.pass6 IS NOT TRUE THEN r.kind6 END"
                   "]::smallint[], NULL), ',')");

// The columns of a test as the pages show it; failed lists item codes.
const QString kTestColumns =
    QStringLiteral(
        "r.id, r.station, r.testdate, r.testtime, r.productbarcode, r.productno, r.productname, "
        "r.producttype, r.allpass, ") +
    kFailedItems;

// Turns a comma-joined list of item codes into names: "1,3" gives the names of kinds 1 and 3
// joined by "、". A code with no kind is dropped, so an empty or unknown list gives an empty
// string.
QString itemNames(const QString& codes) {
    QStringList names;
    for (const QString& code : codes.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (const auto kind = itemKindFromCode(code.toInt())) {
            names << itemKindName(*kind);
        }
    }
    return names.join(QStringLiteral("、"));
}

// Reads one test from ten columns starting at `at`, in kTestColumns order: id, station, date,
// time, barcode, product number, name, type, all-pass and the failed codes. PostgreSQL sends
// booleans as text "t" or "f", so pass is a comparison with "t".
QJsonObject testAt(const PgResult& rows, int row, int at = 0) {
    return QJsonObject{{QStringLiteral("id"), rows.text(row, at).toLongLong()},
                       {QStringLiteral("station"), rows.text(row, at + 1)},
                       {QStringLiteral("date"), rows.text(row, at + 2)},
                       {QStringLiteral("time"), rows.text(row, at + 3)},
                       {QStringLiteral("barcode"), rows.text(row, at + 4)},
                       {QStringLiteral("productno"), rows.text(row, at + 5)},
                       {QStringLiteral("name"), rows.text(row, at + 6)},
                       {QStringLiteral("type"), rows.text(row, at + 7)},
                       {QStringLiteral("pass"), rows.text(row, at + 8) == QLatin1String("t")},
                       {QStringLiteral("failed"), itemNames(rows.text(row, at + 9))}};
}

QByteArray textArray(const QStringList& texts) {
    // A PostgreSQL array literal of quoted elements, bound as one parameter.
    QByteArray out = "{";
    for (qsizetype i = 0; i < texts.size(); ++i) {
        QByteArray element = texts[i].toUtf8();
        // Backslashes are doubled before quotes are escaped; the other order would double the
        // backslash just added before each quote.
        element.replace('\\', "\\\\").replace('"', "\\\"");
        // Each element is quoted, so commas, braces and spaces in a station name stay inside it;
        // every element after the first gets a comma.
        out += (i ? ",\"" : "\"") + element + '"';
    }
    return out + '}';
}

// The first-pass figures of today per station, as the statistics window counts them: a product
// is its barcode, or its product number without one; its first test is its earliest record
// anywhere (date, time, a failure before a pass at the same second); products first tested
// today count on the station of that test, and passed first time when that test passed.
const QString kFirstPass = QStringLiteral(
    "SELECT f.station, count(*), count(*) FILTER (WHERE f.allpass) FROM ("
    "  SELECT DISTINCT ON (r.productbarcode, CASE WHEN r.productbarcode = '' THEN r.productno END)"
    "         r.station, r.productbarcode, r.productno, r.allpass"
    "  FROM record r WHERE r.testdate = $1 AND (r.productbarcode > '' OR r.productno > '')"
    "    AND r.testtime > ''"
    "  ORDER BY r.productbarcode, CASE WHEN r.productbarcode = '' THEN r.productno END,"
    "           r.testtime, r.allpass) f "
    "WHERE ($2::text[] IS NULL OR f.station = ANY($2::text[])) AND NOT EXISTS ("
    "  SELECT 1 FROM record e WHERE e.testdate < $1 AND e.testdate > '' AND"
    "  (CASE WHEN f.productbarcode > '' THEN e.productbarcode = f.productbarcode"
    "        ELSE e.productbarcode = '' AND e.productno = f.productno END)) "
    "GROUP BY f.station");

} // namespace

namespace BoardQueries {

// Two queries. The first gives one row per station with its counts, heartbeat, fail streak and two
// embedded tests; the second gives first-pass counts, merged in by station name. The first query's
// columns are: 0 station, 1 tests today, 2 failed today, 3 seconds since the heartbeat, 4 outbox
// rows, 5 line state, 6 version, 7 failures among its last three tests on any date, 8 to 17 its
// newest test, and 18 to 27 its newest failure today.
QJsonArray floorTiles(PgConnection& db, const QDate& today, const QStringList& only) {
    const QByteArray day = today.toString(QLatin1String(kDate)).toUtf8();
    // With no stations named, the second parameter is a default Value, which the queries'
    // "$2::text[] IS NULL" test takes as every station.
    const PgConnection::Value stations =
        only.isEmpty() ? PgConnection::Value() : PgConnection::Value(textArray(only));
    const PgResult rows = db.exec(
        QStringLiteral(
            "WITH s AS ("
            "  SELECT station FROM station_status"
            "  UNION SELECT DISTINCT station FROM record WHERE testdate = $1),"
            " t AS (SELECT station FROM s WHERE $2::text[] IS NULL OR station = ANY($2::text[])),"
            " c AS (SELECT station, count(*) AS tests, count(*) FILTER (WHERE NOT allpass) AS "
            "failed"
            "       FROM record WHERE testdate = $1 GROUP BY station) "
            "SELECT t.station, coalesce(c.tests, 0), coalesce(c.failed, 0),"
            "  extract(epoch FROM now() - h.last_seen)::bigint, h.outbox_waiting, h.line_state,"
            "  h.program_version,"
            "  (SELECT count(*) FROM (SELECT allpass FROM record x WHERE x.station = t.station"
            "     ORDER BY x.id DESC LIMIT 3) l WHERE NOT l.allpass),"
            "  last.*, fail.* "
            "FROM t LEFT JOIN c ON c.station = t.station"
            " LEFT JOIN station_status h ON h.station = t.station"
            " LEFT JOIN LATERAL (SELECT %1 FROM record r WHERE r.station = t.station"
            "   ORDER BY r.id DESC LIMIT 1) last ON true"
            " LEFT JOIN LATERAL (SELECT %1 FROM record r WHERE r.station = t.station"
            "   AND NOT r.allpass AND r.testdate = $1 ORDER BY r.id DESC LIMIT 1) fail ON true "
            "ORDER BY t.station")
            .arg(kTestColumns),
        {day, stations});
    // Uses the same date and station filter as the tiles, so a station outside `only` gets no
    // first-pass row either.
    const PgResult firsts = db.exec(kFirstPass, {day, stations});
    QHash<QString, std::pair<qint64, qint64>> firstPass;
    for (int row = 0; row < firsts.rows(); ++row) {
        firstPass.insert(firsts.text(row, 0),
                         {firsts.text(row, 1).toLongLong(), firsts.text(row, 2).toLongLong()});
    }
    QJsonArray tiles;
    for (int row = 0; row < rows.rows(); ++row) {
        const QString station = rows.text(row, 0);
        // A station with no product first tested today is missing from the hash and gets a pair of
        // zeros.
        const auto fp = firstPass.value(station);
        QJsonObject tile{{QStringLiteral("station"), station},
                         {QStringLiteral("tests"), rows.text(row, 1).toLongLong()},
                         {QStringLiteral("failed"), rows.text(row, 2).toLongLong()},
                         {QStringLiteral("products"), fp.first},
                         {QStringLiteral("firstPass"), fp.second},
                         {QStringLiteral("failStreak"), rows.text(row, 7).toInt()}};
        // Null seconds come from a station with no station_status row, one known only through
        // today's tests, so its heartbeat fields are left out.
        if (!rows.isNull(row, 3)) {
            tile.insert(QStringLiteral("silentFor"), rows.text(row, 3).toLongLong());
            tile.insert(QStringLiteral("waiting"), rows.text(row, 4).toLongLong());
            tile.insert(QStringLiteral("line"), rows.text(row, 5));
            tile.insert(QStringLiteral("version"), rows.text(row, 6));
        }
        // Column 8 is the newest test's id; null means the station has no record at all.
        if (!rows.isNull(row, 8)) {
            tile.insert(QStringLiteral("last"), testAt(rows, row, 8));
        }
        // Null here means the station has no failure today.
        if (!rows.isNull(row, 18)) {
            tile.insert(QStringLiteral("lastFailure"), testAt(rows, row, 18));
        }
        tiles.append(tile);
    }
    return tiles;
}

// The ids go as one bigint array literal, such as {12,15}. Numbers need no quoting, and an empty
// list gives {} and no rows.
QJsonArray testsById(PgConnection& db, const std::vector<qint64>& ids) {
    QStringList list;
    for (const qint64 id : ids) {
        list << QString::number(id);
    }
    const PgResult rows =
        db.exec(QStringLiteral("SELECT %1 FROM record r WHERE r.id = ANY($1::bigint[]) "
                               "ORDER BY r.id")
                    .arg(kTestColumns),
                {QByteArray("{") + list.join(QLatin1Char(',')).toUtf8() + '}'});
    QJsonArray tests;
    for (int row = 0; row < rows.rows(); ++row) {
        tests.append(testAt(rows, row));
    }
    return tests;
}

QJsonObject stationView(PgConnection& db, const QString& station, const QDate& today,
                        const Span& shift) {
    const QByteArray name = station.toUtf8();
    const PgResult last = db.exec(
        QStringLiteral("SELECT %1 FROM record r WHERE r.station = $1 ORDER BY r.id DESC LIMIT %2")
            .arg(kTestColumns)
            .arg(kStationTests),
        {name});
    QJsonArray tests;
    for (int row = 0; row < last.rows(); ++row) {
        tests.append(testAt(last, row));
    }
    // substr takes the hour digits of HH:mm:ss, so a test at 09:41:07 counts in hour 9. Hours with
    // no tests are absent rather than zero.
    const PgResult hours = db.exec(
        QStringLiteral("SELECT substr(testtime, 1, 2), count(*), count(*) FILTER (WHERE allpass) "
                       "FROM record WHERE station = $1 AND testdate = $2 AND testtime > '' "
                       "GROUP BY 1 ORDER BY 1"),
        {name, today.toString(QLatin1String(kDate)).toUtf8()});
    QJsonArray byHour;
    for (int row = 0; row < hours.rows(); ++row) {
        byHour.append(QJsonObject{{QStringLiteral("hour"), hours.text(row, 0).toInt()},
                                  {QStringLiteral("tests"), hours.text(row, 1).toLongLong()},
                                  {QStringLiteral("passed"), hours.text(row, 2).toLongLong()}});
    }
    // $2 and $3 narrow the records to the shift's first and last day before the text comparison
    // cuts the exact span. The end is taken one second back because it is exclusive, so a shift
    // ending at midnight does not add the next day. The six item slots become rows so that each
    // failing item counts once per test, most frequent first, ties by code.
    const PgResult items = db.exec(
        QStringLiteral(
            "SELECT v.kind, count(*) FROM record r, LATERAL (VALUES (r.kind1, r.pass1),"
            " (r.kind2, r.pass2), (r.kind3, r.pass3), (r.kind4, r.pass4), (r.kind5, r.pass5),"
            " (r.kind6, r.pass6)) v(kind, pass) "
            "WHERE r.station = $1 AND NOT r.allpass AND r.testdate IN ($2, $3)"
            " AND r.testdate || ' ' || r.testtime >= $4 AND r.testdate || ' ' || r.testtime < $5"
            " AND v.kind BETWEEN 1 AND 6 AND v.pass IS NOT TRUE "
            "GROUP BY v.kind ORDER BY 2 DESC, 1"),
        {name, shift.from.date().toString(QLatin1String(kDate)).toUtf8(),
         shift.to.addSecs(-1).date().toString(QLatin1String(kDate)).toUtf8(),
         shift.from.toString(QLatin1String(kStamp)).toUtf8(),
         shift.to.toString(QLatin1String(kStamp)).toUtf8()});
    QJsonArray failedItems;
    for (int row = 0; row < items.rows(); ++row) {
        // Each row holds a single kind code, which itemNames turns into that kind's name.
        failedItems.append(QJsonObject{{QStringLiteral("item"), itemNames(items.text(row, 0))},
                                       {QStringLiteral("count"), items.text(row, 1).toLongLong()}});
    }
    return QJsonObject{{QStringLiteral("station"), station},
                       {QStringLiteral("tests"), tests},
                       {QStringLiteral("byHour"), byHour},
                       {QStringLiteral("failedItems"), failedItems},
                       {QStringLiteral("shiftFrom"), shift.from.toString(Qt::ISODate)},
                       {QStringLiteral("shiftTo"), shift.to.toString(Qt::ISODate)}};
}

// Each record is read with kTestColumns plus eight columns per item slot: kind, output, measured,
// pass, time and three limit columns. Slot s therefore starts at column 10 + 8s, so slot 0 is at
// 10 and slot 5 at 50. The text matches either the barcode or the product number, newest first by
// date, time and then id.
QJsonObject productHistory(PgConnection& db, const QString& text) {
    QString columns = kTestColumns;
    for (int slot = 1; slot <= 6; ++slot) {
        columns += QStringLiteral(", r.kind%1, r.output%1, r.measured%1, r.pass%1, r.time%1, "
                                  "r.first%1, r.second%1, r.third%1")
                       .arg(slot);
    }
    const PgResult rows = db.exec(
        QStringLiteral("SELECT %1 FROM record r WHERE r.productbarcode = $1 OR r.productno = $1 "
                       "ORDER BY r.testdate DESC, r.testtime DESC, r.id DESC LIMIT %2")
            .arg(columns)
            .arg(kProductTests),
        {text.toUtf8()});
    QJsonArray tests;
    for (int row = 0; row < rows.rows(); ++row) {
        QJsonObject test = testAt(rows, row);
        QJsonArray readings;
        for (int slot = 0; slot < 6; ++slot) {
            const int at = 10 + slot * 8;
            const auto kind = itemKindFromCode(rows.text(row, at).toInt());
            // Slots with an unknown code or an empty kind carry no reading and are skipped.
            if (!kind || *kind == ItemKind::None) {
                continue;
            }
            TestRecord::Item item;
            item.kind = itemKindCode(*kind);
            item.output = rows.text(row, at + 1).trimmed();
            item.measured = rows.text(row, at + 2).trimmed();
            item.passed = rows.text(row, at + 3) == QLatin1String("t");
            // pass in the answer comes from the verdict that TestRecord::Item works out, not
            // straight from the stored flag, so pass and verdict agree.
            const TestRecord::Verdict verdict = item.verdict();
            // The three limit columns are joined by spaces and trimmed, so missing ones at either
            // end leave no stray spaces.
            readings.append(
                QJsonObject{{QStringLiteral("item"), itemKindName(*kind)},
                            {QStringLiteral("output"), item.output},
                            {QStringLiteral("measured"), item.measured},
                            {QStringLiteral("pass"), verdict == TestRecord::Verdict::Passed},
                            {QStringLiteral("verdict"), TestRecord::verdictName(verdict)},
                            {QStringLiteral("time"), rows.text(row, at + 4).trimmed()},
                            {QStringLiteral("limits"), QStringList{rows.text(row, at + 5).trimmed(),
                                                                   rows.text(row, at + 6).trimmed(),
                                                                   rows.text(row, at + 7).trimmed()}
                                                           .join(QLatin1Char(' '))
                                                           .trimmed()}});
        }
        test.insert(QStringLiteral("readings"), readings);
        tests.append(test);
    }
    // more is set when the limit was reached; exactly kProductTests rows may mean older tests
    // exist that were not read.
    return QJsonObject{{QStringLiteral("query"), text},
                       {QStringLiteral("tests"), tests},
                       {QStringLiteral("more"), rows.rows() == kProductTests}};
}

// Seconds since last heard are worked out by the database's own clock, so the board's clock does
// not skew them.
QJsonArray heartbeats(PgConnection& db) {
    const PgResult rows = db.exec(QStringLiteral(
        "SELECT station, extract(epoch FROM now() - last_seen)::bigint, outbox_waiting, "
        "line_state, program_version FROM station_status ORDER BY station"));
    QJsonArray beats;
    for (int row = 0; row < rows.rows(); ++row) {
        beats.append(QJsonObject{{QStringLiteral("station"), rows.text(row, 0)},
                                 {QStringLiteral("silentFor"), rows.text(row, 1).toLongLong()},
                                 {QStringLiteral("waiting"), rows.text(row, 2).toLongLong()},
                                 {QStringLiteral("line"), rows.text(row, 3)},
                                 {QStringLiteral("version"), rows.text(row, 4)}});
    }
    return beats;
}

// Reads one batch in id order after `afterId`, and the caller passes back the returned id to get
// the next, so no record is read twice. A batch shorter than kCsvBatch still returns its last id;
// only the following call, finding no rows, returns nothing. The header is written even when the
// first batch is empty, so an empty span yields just the column names.
std::optional<qint64> csvPart(PgConnection& db, const Span& span, qint64 afterId, bool header,
                              CsvWriter& writer) {
    const PgResult rows =
        db.exec(QStringLiteral("SELECT * FROM record r WHERE r.testdate IN ($1, $2)"
                               " AND r.testdate || ' ' || r.testtime >= $3"
                               " AND r.testdate || ' ' || r.testtime < $4 AND r.id > $5"
                               " ORDER BY r.id LIMIT %1")
                    .arg(kCsvBatch),
                {span.from.date().toString(QLatin1String(kDate)).toUtf8(),
                 span.to.addSecs(-1).date().toString(QLatin1String(kDate)).toUtf8(),
                 span.from.toString(QLatin1String(kStamp)).toUtf8(),
                 span.to.toString(QLatin1String(kStamp)).toUtf8(), QByteArray::number(afterId)});
    // The server's own id and a record's seal (the columns named seal...) are no columns of a
    // record; the id, found by its name, says where the next part begins.
    std::vector<int> shown;
    // Columns are picked by name from SELECT *, so the CSV follows the table's column order as it
    // stands.
    int idColumn = -1;
    for (int column = 0; column < rows.columns(); ++column) {
        const QString name = rows.name(column);
        if (name == QLatin1String("id")) {
            idColumn = column;
        } else if (!name.startsWith(QLatin1String("seal"))) {
            shown.push_back(column);
        }
    }
    if (header) {
        for (const int column : shown) {
            writer.field(rows.name(column));
        }
        writer.endRow();
    }
    for (int row = 0; row < rows.rows(); ++row) {
        for (const int column : shown) {
            writer.field(rows.text(row, column));
        }
        writer.endRow();
    }
    if (rows.rows() == 0) {
        return std::nullopt;
    }
    return rows.text(rows.rows() - 1, idColumn).toLongLong();
}

} // namespace BoardQueries
