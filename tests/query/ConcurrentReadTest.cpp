/*
 * Checks that reading through RecordFileSource never keeps another connection from writing the
 * same record file. ImpatientWriter opens the file with raw SQLite, a rollback journal and no busy
 * wait, so a commit succeeds only while no reader holds a lock. The first test tries such a commit
 * after every step of opening, finding and reading. The second runs an appending writer on its own
 * thread against a reader that reopens and queries in rounds, with shared atomics pacing the two
 * and ending the loop.
 */
#include "RecordFile.h"
#include "common/AppError.h"
#include "platform/Database.h"
#include "platform/RecordSet.h"
#include "query/RecordFileSource.h"
#include "records/RecordWriter.h"
#include "settings/Defaults.h"

#include <atomic>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <thread>

namespace {

// Conditions that match on product barcode only.
QueryConditions barcode(const QString& code) {
    QueryConditions conditions;
    conditions.productBarcode = code;
    return conditions;
}

// Another program's writer on the same file, with a rollback journal, that never waits: it can
// commit only while no reader holds the file.
class ImpatientWriter {
public:
    explicit ImpatientWriter(const QString& path) {
        sqlite3_open(path.toUtf8().constData(), &db_);
        sqlite3_exec(db_, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
        // A zero timeout makes a lock held by a reader fail the commit at once with SQLITE_BUSY
        // instead of waiting.
        sqlite3_busy_timeout(db_, 0);
    }
    ~ImpatientWriter() { sqlite3_close(db_); }
    ImpatientWriter(const ImpatientWriter&) = delete;
    ImpatientWriter& operator=(const ImpatientWriter&) = delete;

    bool canCommit() {
        // EXCLUSIVE takes the write lock up front, and setting remark to itself forces the commit
        // to write without changing any data.
        const int rc =
            sqlite3_exec(db_, "BEGIN EXCLUSIVE; UPDATE record SET remark = remark; COMMIT", nullptr,
                         nullptr, nullptr);
        if (rc != SQLITE_OK) {
            // Ends the failed transaction so the next canCommit starts clean.
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        return rc == SQLITE_OK;
    }

private:
    sqlite3* db_ = nullptr;
};

} // namespace

TEST(ConcurrentRead, NoStepOfTheQueryKeepsTheFileFromAWriter) {
    RecordFile file;
    file.add({{"1", "甲", "T", "1", "BC1", "20240101", true},
              {"2", "乙", "T", "2", "BC2", "20240102", false},
              {"3", "丙", "T", "3", "BC2", "20240103", true}});
    ImpatientWriter writer(file.path());
    // Confirms the writer works before any reader exists, so a later failure points at the reader.
    ASSERT_TRUE(writer.canCommit());

    RecordFileSource source(Defaults::databasePassword());
    source.open(file.path());
    EXPECT_TRUE(writer.canCommit()) << "after opening";
    // all and found stay alive across the checks, so locks must be released between calls and not
    // only when results are dropped.
    std::unique_ptr<FoundRecords> all = source.find({});
    EXPECT_TRUE(writer.canCommit()) << "after finding every record";
    all->read(1);
    all->read(2);
    all->read(0);
    EXPECT_TRUE(writer.canCommit()) << "after browsing every record";
    // Two records carry BC2, so position 1 of this result is the third record.
    std::unique_ptr<FoundRecords> found = source.find(barcode(QStringLiteral("BC2")));
    EXPECT_TRUE(writer.canCommit()) << "after a query";
    found->read(1);
    EXPECT_TRUE(writer.canCommit()) << "after browsing the records found";
}

// The autosave writer appends through its own connection while the query window reads the same
// file over and over: the writer never fails, and every record is found by the next query.
TEST(ConcurrentRead, AnAutosaveWriterMeanwhileNeverFailsAndTheNextQueryFindsEveryRecord) {
    RecordFile file;
    constexpr int kWrites = 60;
    // The writer lets the reader finish a round every few records, so reads and writes overlap
    // however the two threads are scheduled.
    constexpr int kWritesPerRound = 10;
    // Shared with the writer thread: written counts committed records, rounds counts finished
    // reader passes, and writerFailed ends the reader loop if the writer stops early.
    std::atomic<int> written{0};
    std::atomic<int> rounds{0};
    std::atomic<bool> writerFailed{false};
    std::thread autosave([&] {
        try {
            Database database;
            database.open(file.path(), Defaults::databasePassword());
            RecordSet table(database, QStringLiteral("record"));
            for (int i = 0; i < kWrites; ++i) {
                // Write i waits for i / 10 reader rounds; for example, write 25 waits until two
                // rounds are done.
                while (rounds < i / kWritesPerRound) {
                    std::this_thread::yield();
                }
                RecordWriter::WriteRecord(table, finishedTest(QStringLiteral("W%1").arg(i)));
                ++written;
            }
        } catch (const AppError& error) {
            ADD_FAILURE() << "writer: " << error.description().toStdString();
            writerFailed = true;
        }
    });

    int readerFailures = 0;
    RecordFileSource source(Defaults::databasePassword());
    // Stops once all 60 are written, or as soon as the writer failed, so the reader never spins
    // waiting for writes that will not come.
    while (written < kWrites && !writerFailed) {
        try {
            source.open(file.path());
            std::unique_ptr<FoundRecords> all = source.find({});
            for (qint64 i = 0; i < all->count() && i < 5; ++i) {
                all->read(i);
            }
            // written grows only after a record is committed, so W{last} must already be findable,
            // exactly once.
            const int last = written - 1;
            if (last >= 0) {
                std::unique_ptr<FoundRecords> found =
                    source.find(barcode(QStringLiteral("W%1").arg(last)));
                EXPECT_EQ(found->count(), 1);
                found->read(0);
            }
        } catch (const AppError& error) {
            ADD_FAILURE() << "reader: " << error.description().toStdString();
            ++readerFailures;
        }
        // Counted even after a failed pass, so the writer is never left waiting on rounds.
        ++rounds;
    }
    autosave.join();
    EXPECT_FALSE(writerFailed);
    EXPECT_EQ(readerFailures, 0);
    EXPECT_GE(rounds, kWrites / kWritesPerRound);

    // A fresh open after the writer has finished must see all 60 records, and the last one by its
    // barcode.
    source.open(file.path());
    EXPECT_EQ(source.find({})->count(), kWrites);
    EXPECT_EQ(source.find(barcode(QStringLiteral("W%1").arg(kWrites - 1)))->count(), 1);
}
