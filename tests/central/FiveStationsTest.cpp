#include "CentralServer.h"
#include "CentralTable.h"
#include "SqliteRecordTable.h"
#include "StationProcess.h"
#include "support/EventPump.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr int kStations = 5;
constexpr qint64 kTestsEach = 30;
constexpr int kRecordColumns = 66;
constexpr int kDifferencesShown = 10;
// Each look at the stations costs queries to the server and reads of ten files.
constexpr qint64 kLookEveryMs = 250;
// A whole test of the shipped group takes the simulated tester about 1.2 s at 20 times its
// pace; a start at its front panel every 2 s leaves each station idle between tests.
const QStringList kFrontPanelStarts{QStringLiteral("--speed"), QStringLiteral("20"),
                                    QStringLiteral("--auto-start"), QStringLiteral("2")};
// Stations whose items fail in different ways, so that the verdicts and readings of the records
// differ from station to station and from column to column.
const QStringList kFailures[kStations] = {
    {},
    {QStringLiteral("--fail"), QStringLiteral("leakage")},
    {QStringLiteral("--fail"), QStringLiteral("2,5")},
    {QStringLiteral("--fail"), QStringLiteral("ground")},
    {QStringLiteral("--fail"), QStringLiteral("1,3,6")},
};

// Asks `check` at most every kLookEveryMs until it holds.
bool waitFor(const std::function<bool()>& check, std::chrono::milliseconds timeout) {
    QElapsedTimer sinceAsked;
    return pumpEventsUntil(
        [&] {
            if (sinceAsked.isValid() && sinceAsked.elapsed() < kLookEveryMs) {
                return false;
            }
            sinceAsked.start();
            return check();
        },
        timeout);
}

QString shown(const StoredValue& value) {
    return value ? QLatin1Char('"') + *value + QLatin1Char('"') : QStringLiteral("NULL");
}

// Five stations of a factory, each with its own program, data folder, station name and
// simulated tester, sending to one central database.
class FiveStations : public testing::Test {
protected:
    FiveStations() {
        for (int number = 1; number <= kStations; ++number) {
            stations.push_back(std::make_unique<StationProcess>(
                QStringLiteral("%1号线").arg(number), server.settings()));
        }
    }

    enum class Testers { StartingTests, Idle };

    void startAll(Testers testers) {
        for (size_t i = 0; i < stations.size(); ++i) {
            const QStringList options = testers == Testers::StartingTests
                                            ? kFrontPanelStarts + kFailures[i]
                                            : QStringList();
            ASSERT_TRUE(stations[i]->startTester(options)) << stations[i]->name().toStdString();
            stations[i]->startProgram();
        }
    }

    // The programs first: a tester that goes away would be a lost line to its program.
    void stopAll() {
        for (const auto& station : stations) {
            EXPECT_TRUE(station->stopProgram())
                << station->name().toStdString() << " had crashed or would not end";
            station->stopTester();
        }
    }

    bool everyStationSentAtLeast(qint64 tests) {
        counts = table.countsByStation();
        for (const auto& station : stations) {
            if (counts[station->name()] < tests) {
                return false;
            }
        }
        return true;
    }

    // Every record of every file on the server, and no outbox holding anything more.
    bool everyOutboxDelivered() {
        counts = table.countsByStation();
        for (const auto& station : stations) {
            const qint64 stored = SqliteRecordTable(station->recordFile()).count();
            if (SqliteRecordTable(station->outboxFile()).count() != 0 ||
                counts[station->name()] != stored) {
                return false;
            }
        }
        return true;
    }

    std::string progress() const {
        std::string text = "rows on the server, per station:";
        for (const auto& [station, rows] : counts) {
            text += " " + station.toStdString() + "=" + std::to_string(rows);
        }
        for (const auto& station : stations) {
            text += "\n" + station->name().toStdString() + ": record file " +
                    std::to_string(SqliteRecordTable(station->recordFile()).count()) + ", outbox " +
                    std::to_string(SqliteRecordTable(station->outboxFile()).count());
        }
        return text;
    }

    // Each record of the file on the server with the same value in every column, and no row on
    // the server that the file lacks.
    void expectSentAsStored(const StationProcess& station) {
        const std::string name = station.name().toStdString();
        const SqliteRecordTable file(station.recordFile());
        const QStringList columns = file.columns();
        ASSERT_EQ(columns.size(), kRecordColumns) << name;
        EXPECT_TRUE(file.repeatedMainIds().isEmpty()) << name;
        const StoredRows stored = file.rows(columns);
        EXPECT_GE(static_cast<qint64>(stored.size()), kTestsEach) << name;
        const StoredRows sent = table.rowsOf(station.name(), columns, file.truthColumns());
        QStringList differences;
        for (const auto& [mainId, row] : stored) {
            const auto found = sent.find(mainId);
            if (found == sent.end()) {
                differences.append(mainId + QStringLiteral(" is missing on the server"));
                continue;
            }
            for (int column = 0; column < columns.size(); ++column) {
                if (found->second.value(column) != row.value(column)) {
                    differences.append(QStringLiteral("%1, %2: server %3, file %4")
                                           .arg(mainId, columns[column],
                                                shown(found->second.value(column)),
                                                shown(row.value(column))));
                }
            }
        }
        for (const auto& [mainId, row] : sent) {
            if (stored.count(mainId) == 0) {
                differences.append(mainId + QStringLiteral(" is on the server only"));
            }
        }
        EXPECT_TRUE(differences.isEmpty())
            << name << ": " << differences.size() << " difference(s), the first:\n"
            << differences.mid(0, kDifferencesShown).join(u'\n').toStdString();
        EXPECT_EQ(SqliteRecordTable(station.outboxFile()).count(), 0) << name;
    }

    CentralServer server;
    CentralTable table{server.settings()};
    std::vector<std::unique_ptr<StationProcess>> stations;
    std::map<QString, qint64> counts;
};

} // namespace

TEST_F(FiveStations, EveryRecordOfEveryStationIsOnTheServerOnceAsTheStationStoredIt) {
    ASSERT_TRUE(table.isConnected());
    ASSERT_NO_FATAL_FAILURE(startAll(Testers::StartingTests));
    ASSERT_TRUE(waitFor([this] { return everyStationSentAtLeast(kTestsEach); }, 180s))
        << progress();

    // Switched off in the middle of their work, as a line may be at the end of a shift: what
    // was being stored then reaches the server after the next start, with no test running.
    stopAll();
    ASSERT_NO_FATAL_FAILURE(startAll(Testers::Idle));
    ASSERT_TRUE(waitFor([this] { return everyOutboxDelivered(); }, 120s)) << progress();
    stopAll();

    for (const auto& station : stations) {
        expectSentAsStored(*station);
    }
    EXPECT_TRUE(table.repeatedKeys().isEmpty()) << table.repeatedKeys().join(u' ').toStdString();
    counts = table.countsByStation();
    EXPECT_EQ(counts.size(), stations.size()) << progress();
}
