#include "CentralServer.h"
#include "SqliteRecordTable.h"
#include "TestFixtures.h"
#include "central/CentralLink.h"
#include "central/Outbox.h"
#include "central/OutboxDrain.h"
#include "central/OutboxRecording.h"
#include "common/AppState.h"
#include "platform/OrderedJobRunner.h"
#include "records/EndOfTestPipeline.h"
#include "records/RecordFileStore.h"
#include "records/RecordSaving.h"
#include "settings/Defaults.h"
#include "support/EventPump.h"
#include "support/RecordingPrompter.h"
#include "support/ShippedAppDir.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <sqlite3.h>

using namespace std::chrono_literals;

namespace {

TestRecord numbered(int number) {
    TestRecord snapshot = finishedTest();
    snapshot.productNo = QStringLiteral("P%1").arg(number);
    return keyed(snapshot);
}

QString mainIdOf(int number) {
    return numbered(number).mainId;
}

// The `mainid` of every copy in the outbox, read through the sqlite3 C API; nothing when the
// outbox cannot be read.
std::optional<std::multiset<QString>> copiesIn(const QString& outboxPath) {
    const SqliteRecordTable table(outboxPath);
    if (table.count() < 0) {
        return std::nullopt;
    }
    std::multiset<QString> copies;
    for (const auto& [mainId, row] : table.rows({QStringLiteral("outbox_held")})) {
        copies.insert(mainId);
    }
    for (const QString& repeated : table.repeatedMainIds()) {
        copies.insert(repeated);
    }
    return copies;
}

// Another program holds the outbox's write lock, so that no copy can be written meanwhile.
class OutboxLock {
public:
    explicit OutboxLock(const QString& path) {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        // The sender may be reading the outbox this moment.
        sqlite3_busy_timeout(db_, 10000);
        locked_ = sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~OutboxLock() { release(); }
    OutboxLock(const OutboxLock&) = delete;
    OutboxLock& operator=(const OutboxLock&) = delete;

    bool locked() const { return locked_; }
    void release() {
        if (db_) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db_);
            db_ = nullptr;
        }
    }

private:
    sqlite3* db_ = nullptr;
    bool locked_ = false;
};

// The program as the main window wires it: autosave through the end-of-test pipeline, the
// outbox's steps around the record write, and the link to the central database.
struct Program {
    Program(AppState& app, RecordingPrompter& prompter, const QString& appDir)
        : link(appDir, Defaults::databasePassword()),
          saving(app, prompter, pipeline, worker, std::make_shared<RecordFileStore>()) {
        pipeline.setSteps({&link.holdStep(), &saving, &link.settleStep()});
        QObject::connect(&link, &CentralLink::failed,
                         [this](const QString& text) { told.append(text); });
    }

    // Lets the worker finish all it was given, and what its outcomes gave it in turn.
    void settle() {
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(worker.waitForIdle(QDeadlineTimer(30s)).isEmpty());
        }
    }

    QStringList told;
    CentralLink link;
    OrderedJobRunner worker;
    EndOfTestPipeline pipeline{worker};
    RecordSaving saving;
};

// How the program comes to catch up with a record whose copy could not be written.
struct CatchUpWay {
    const char* name;
    // Brings the program to catch up; gives the tests stored since, by number.
    QList<int> (*run)(class OutboxCatchUpTest& test);
};

class OutboxCatchUpTest : public ::testing::TestWithParam<CatchUpWay> {
public:
    OutboxCatchUpTest() { app.AppDir = appDir.path(); }

    QString outboxPath() const { return appDir.file(QStringLiteral("outbox.mdb")); }
    QString recordFile() const { return appDir.file(QStringLiteral("auto.mdb")); }

    // Started as at start-up: autosave is restored before the link starts.
    void startProgram() {
        program.reset();
        program = std::make_unique<Program>(app, prompter, appDir.path());
        prompter.fileAnswers = {recordFile()};
        program->saving.toggleAutosave();
        program->settle();
        ASSERT_TRUE(program->saving.autosaveOn());
        program->link.start(server.settings(), program->worker);
        program->settle();
    }

    void endTest(int number) {
        program->saving.testEnded(numbered(number));
        program->settle();
    }

    QStringList keysOf(const QList<int>& numbers) const {
        QStringList keys;
        for (const int number : numbers) {
            keys.append(server.settings().station + QLatin1Char('|') + mainIdOf(number));
        }
        keys.sort();
        return keys;
    }

    ShippedAppDir appDir;
    AppState app;
    RecordingPrompter prompter;
    CentralServer server;
    std::unique_ptr<Program> program;
};

const CatchUpWay kWays[] = {
    {"TheNextCopyWritten",
     [](OutboxCatchUpTest& test) {
         test.endTest(3);
         return QList<int>{2, 3};
     }},
    {"TheNextStart",
     [](OutboxCatchUpTest& test) {
         test.startProgram();
         return QList<int>{2};
     }},
};

// The first test reaches the server; the second is stored while another program holds the
// outbox; with the server stopped, the catch-up leaves in the outbox exactly the copies still
// due, each once, and the server ends with every test once.
TEST_P(OutboxCatchUpTest, ARecordWhoseCopyFailedIsSentOnceAndNoOtherAgain) {
    startProgram();
    endTest(1);
    ASSERT_TRUE(pumpEventsUntil([this] { return server.keys() == keysOf({1}); }, 60s));
    ASSERT_TRUE(pumpEventsUntil(
        [this] { return copiesIn(outboxPath()) == std::multiset<QString>{}; }, 60s));
    {
        OutboxLock lock(outboxPath());
        ASSERT_TRUE(lock.locked());
        endTest(2);
    }
    ASSERT_EQ(program->told.size(), 1);
    EXPECT_TRUE(
        program->told.first().startsWith(QStringLiteral("测试记录没有放入中心数据库发件箱")))
        << program->told.first().toStdString();
    EXPECT_EQ(SqliteRecordTable(recordFile()).count(), 2);
    ASSERT_TRUE(server.cluster().stop());

    const QList<int> due = GetParam().run(*this);

    std::multiset<QString> expected;
    for (const int number : due) {
        expected.insert(mainIdOf(number));
    }
    EXPECT_EQ(copiesIn(outboxPath()), expected);
    ASSERT_TRUE(server.cluster().start());
    EXPECT_TRUE(pumpEventsUntil(
        [this] { return copiesIn(outboxPath()) == std::multiset<QString>{}; }, 120s));
    QList<int> all{1};
    all.append(due);
    EXPECT_EQ(server.keys(), keysOf(all));
}

INSTANTIATE_TEST_SUITE_P(Ways, OutboxCatchUpTest, ::testing::ValuesIn(kWays),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
