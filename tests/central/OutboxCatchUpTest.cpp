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

// "station|mainid" of every row on the server; none before a station has made its table, which
// the sender does at its first contact.
QStringList keysOn(const CentralServer& server) {
    const QString tables =
        server.query(QStringLiteral("SELECT count(*) FROM information_schema.tables "
                                    "WHERE table_name = 'record'"));
    return tables == QStringLiteral("1") ? server.keys() : QStringList();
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
    ASSERT_TRUE(pumpEventsUntil([this] { return keysOn(server) == keysOf({1}); }, 60s));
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
    EXPECT_TRUE(pumpEventsUntil([&] { return keysOn(server) == keysOf(all); }, 60s))
        << keysOn(server).join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Ways, OutboxCatchUpTest, ::testing::ValuesIn(kWays),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// What can happen to a station's outbox, as the model sees it.
enum class Event {
    StoreWithCopy,
    StoreWithoutCopy,
    StoreWhileOff,
    CatchUp,
    Send,
    Restart,
    SwitchOff,
    SwitchOn,
};

// The reference: when each event may happen, what it stores, and whether afterwards every
// record due to the server is in the outbox or sent.
struct EventRule {
    Event event;
    const char* name;
    bool whenOn;
    bool whenOff;
    // The record stored is one the server should get.
    bool storesDue;
    // The record stored has no copy until the next catch-up.
    bool storesMissing;
    bool catchesUp;
};

const EventRule kRules[] = {
    // event                    name                whenOn whenOff due    missing catchesUp
    {Event::StoreWithCopy, "StoreWithCopy", true, false, true, false, true},
    {Event::StoreWithoutCopy, "StoreWithoutCopy", true, false, true, true, false},
    {Event::StoreWhileOff, "StoreWhileOff", false, true, false, false, false},
    {Event::CatchUp, "CatchUp", true, false, false, false, true},
    {Event::Send, "Send", true, false, false, false, false},
    {Event::Restart, "Restart", true, true, false, false, true},
    {Event::SwitchOff, "SwitchOff", true, false, false, false, true},
    {Event::SwitchOn, "SwitchOn", false, true, false, false, true},
};

const EventRule& ruleOf(Event event) {
    return *std::find_if(std::begin(kRules), std::end(kRules),
                         [event](const EventRule& rule) { return rule.event == event; });
}

// One station driven through events: its record file, its outbox written by the outbox
// recording as the end-of-test worker writes it, and a sender draining to the server. Records
// are numbered in the order stored; the outbox is read through the sqlite3 C API after each.
class ModelStation {
public:
    ModelStation(const CentralServer& server, const QString& templatePath, CentralSettings settings)
        : server_(server), templatePath_(templatePath), settings_(std::move(settings)) {
        store_.open(recordFile(), templatePath_);
    }

    // Runs `events`, passing over those the state does not allow; gives the events run, and the
    // first broken invariant.
    std::pair<std::vector<Event>, std::optional<std::string>>
    run(const std::vector<Event>& events) {
        std::vector<Event> ran;
        for (const Event event : events) {
            const EventRule& rule = ruleOf(event);
            if (!(on_ ? rule.whenOn : rule.whenOff)) {
                continue;
            }
            ran.push_back(event);
            if (std::optional<std::string> broken = apply(rule)) {
                return {ran, broken};
            }
        }
        return {ran, finish()};
    }

private:
    QString recordFile() const { return dir_.filePath(QStringLiteral("auto.mdb")); }
    QString outboxPath() const { return dir_.filePath(QStringLiteral("outbox.mdb")); }

    std::optional<std::string> apply(const EventRule& rule) {
        if (std::optional<std::string> failed = perform(rule)) {
            return std::string(rule.name) + ": " + *failed;
        }
        if (rule.catchesUp) {
            missing_.clear();
        }
        return check();
    }

    std::optional<std::string> perform(const EventRule& rule) {
        QString failure;
        if (rule.storesDue || rule.event == Event::StoreWhileOff) {
            const int number = ++stored_;
            numbers_[mainIdOf(number)] = number;
            (rule.storesDue ? due_ : history_).insert(number);
            if (rule.storesMissing) {
                missing_.insert(number);
            }
            if (rule.event == Event::StoreWithCopy) {
                failure = recording_->hold(numbered(number), recordFile());
            }
            store_.WriteRecord(numbered(number));
            if (recording_ && failure.isEmpty()) {
                failure = recording_->settle(true);
            }
        }
        switch (rule.event) {
        case Event::CatchUp:
            failure = recording_->catchUp(recordFile());
            break;
        case Event::Send:
            if (drain_->sendBatch() == OutboxDrain::Step::Failed) {
                failure = drain_->status().lastError;
            }
            break;
        case Event::Restart:
            store_.close();
            store_.open(recordFile(), templatePath_);
            if (on_) {
                failure = startSending();
            }
            break;
        case Event::SwitchOff:
            failure = recording_->forgetRecordFiles();
            recording_.reset();
            drain_.reset();
            senderOutbox_.reset();
            on_ = false;
            break;
        case Event::SwitchOn:
            failure = startSending();
            break;
        default:
            break;
        }
        return failure.isEmpty() ? std::nullopt : std::optional(failure.toStdString());
    }

    // As the link starts: what a stop left held is settled, then the file in use caught up with.
    QString startSending() {
        on_ = true;
        everOn_ = true;
        drain_.reset();
        senderOutbox_ =
            std::make_unique<Outbox>(outboxPath(), templatePath_, Defaults::databasePassword());
        drain_ = std::make_unique<OutboxDrain>(settings_, *senderOutbox_, 3);
        recording_ = std::make_unique<OutboxRecording>(
            outboxPath(), templatePath_, Defaults::databasePassword(), settings_.station, [] {});
        return recording_->recover() + recording_->catchUp(recordFile());
    }

    std::optional<std::string> check() {
        if (!everOn_) {
            return std::nullopt;
        }
        const std::optional<std::multiset<QString>> copies = copiesIn(outboxPath());
        if (!copies) {
            return "the outbox cannot be read";
        }
        std::set<int> inOutbox;
        for (const QString& mainId : *copies) {
            const int number = numbers_.at(mainId);
            if (copies->count(mainId) > 1) {
                return "record " + std::to_string(number) + " is in the outbox twice";
            }
            if (gone_.contains(number)) {
                return "record " + std::to_string(number) + " was queued again after it was sent";
            }
            if (history_.contains(number)) {
                return "record " + std::to_string(number) + ", stored while off, was queued";
            }
            inOutbox.insert(number);
        }
        for (const int number : seen_) {
            if (!inOutbox.contains(number)) {
                gone_.insert(number);
            }
        }
        seen_.insert(inOutbox.begin(), inOutbox.end());
        for (const int number : due_) {
            if (!missing_.contains(number) && !inOutbox.contains(number) &&
                !gone_.contains(number)) {
                return "record " + std::to_string(number) + " is neither in the outbox nor sent";
            }
        }
        return std::nullopt;
    }

    // Sending on to the end, the server holds exactly the records due, each once.
    std::optional<std::string> finish() {
        if (!on_) {
            if (std::optional<std::string> broken = apply(ruleOf(Event::SwitchOn))) {
                return broken;
            }
        }
        if (std::optional<std::string> broken = apply(ruleOf(Event::CatchUp))) {
            return broken;
        }
        for (OutboxDrain::Step step = OutboxDrain::Step::Sent; step != OutboxDrain::Step::Empty;) {
            step = drain_->sendBatch();
            if (step == OutboxDrain::Step::Failed) {
                return "sending at the end: " + drain_->status().lastError.toStdString();
            }
            if (std::optional<std::string> broken = check()) {
                return broken;
            }
        }
        QStringList expected;
        for (const int number : due_) {
            expected.append(settings_.station + QLatin1Char('|') + mainIdOf(number));
        }
        expected.sort();
        QStringList sent;
        for (const QString& key : keysOn(server_)) {
            if (key.startsWith(settings_.station + QLatin1Char('|'))) {
                sent.append(key);
            }
        }
        if (sent != expected) {
            return "the server holds " + sent.join(' ').toStdString() + " instead of " +
                   expected.join(' ').toStdString();
        }
        return std::nullopt;
    }

    const CentralServer& server_;
    QTemporaryDir dir_;
    QString templatePath_;
    CentralSettings settings_;
    RecordFileStore store_;
    std::unique_ptr<OutboxRecording> recording_;
    std::unique_ptr<Outbox> senderOutbox_;
    std::unique_ptr<OutboxDrain> drain_;
    bool on_ = false;
    bool everOn_ = false;
    int stored_ = 0;
    std::map<QString, int> numbers_;
    std::set<int> due_;
    std::set<int> history_;
    std::set<int> missing_;
    std::set<int> seen_;
    std::set<int> gone_;
};

std::string namesOf(const std::vector<Event>& events) {
    std::string names;
    for (const Event event : events) {
        names += std::string(ruleOf(event).name) + ' ';
    }
    return names;
}

class OutboxCatchUpModelTest : public ::testing::Test {
protected:
    // A station of its own on the shared server for each run, so that runs never meet.
    std::pair<std::vector<Event>, std::optional<std::string>>
    runFresh(const std::vector<Event>& events) {
        CentralSettings settings = server.settings();
        settings.station = QStringLiteral("模型%1").arg(++runs);
        ModelStation station(server, appDir.file(QStringLiteral("record.mdb")), settings);
        return station.run(events);
    }

    // The shortest failing sequence found by leaving out one event at a time.
    std::vector<Event> shrink(std::vector<Event> events) {
        for (size_t i = 0; i < events.size();) {
            std::vector<Event> shorter = events;
            shorter.erase(shorter.begin() + static_cast<std::ptrdiff_t>(i));
            const auto [ran, broken] = runFresh(shorter);
            if (broken) {
                events = ran;
            } else {
                ++i;
            }
        }
        return events;
    }

    ShippedAppDir appDir;
    CentralServer server;
    int runs = 0;
};

// Long seeded sequences of stores with and without a copy, catch-ups, sends, restarts and
// switches: no record is ever queued twice nor after it was sent, none stored while sending was
// off is queued, and every record due is in the outbox or sent once it has been caught up with.
TEST_F(OutboxCatchUpModelTest, NoRecordIsSentTwiceAndNoneDueIsLeftBehind) {
    constexpr int kSeeds = 12;
    constexpr int kEvents = 40;
    for (int seed = 1; seed <= kSeeds; ++seed) {
        QRandomGenerator random(static_cast<quint32>(seed));
        std::vector<Event> events;
        for (int i = 0; i < kEvents; ++i) {
            events.push_back(kRules[random.bounded(int(std::size(kRules)))].event);
        }
        const auto [ran, broken] = runFresh(events);
        if (broken) {
            FAIL() << "seed " << seed << ": " << *broken
                   << "\nshortest sequence: " << namesOf(shrink(ran));
        }
    }
}

} // namespace

namespace {

// What another program may do to a record file the outbox follows.
struct FileChange {
    const char* name;
    void (*apply)(const QString& recordFile, const QString& templatePath);
};

void replaceByAnotherFile(const QString& recordFile, const QString& templatePath) {
    ASSERT_TRUE(QFile::remove(recordFile));
    RecordFileStore other;
    ASSERT_TRUE(other.open(recordFile, templatePath));
    for (int number = 100; number <= 102; ++number) {
        other.WriteRecord(numbered(number));
    }
}

void deleteTheLastRecord(const QString& recordFile, const QString&) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(recordFile).constData(), &db, SQLITE_OPEN_READWRITE,
                              nullptr),
              SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "DELETE FROM record WHERE rowid = (SELECT max(rowid) FROM record)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

const FileChange kChanges[] = {
    {"ReplacedByAnotherFile", replaceByAnotherFile},
    {"ItsLastRecordDeleted", deleteTheLastRecord},
};

class OutboxFileChangeTest : public ::testing::TestWithParam<FileChange> {};

// The mark no longer names a record of the file: the operator is told, nothing the file held is
// queued, and records stored from then on are followed as before, a missing copy included.
TEST_P(OutboxFileChangeTest, TheOutboxStartsAgainAtTheFilesEnd) {
    ShippedAppDir appDir;
    const QString templatePath = appDir.file(QStringLiteral("record.mdb"));
    const QString outboxPath = appDir.file(QStringLiteral("outbox.mdb"));
    const QString recordFile = appDir.file(QStringLiteral("auto.mdb"));
    OutboxRecording recording(outboxPath, templatePath, Defaults::databasePassword(),
                              QStringLiteral("线1"), [] {});
    const auto storeWithCopy = [&](RecordFileStore& store, int number) {
        ASSERT_EQ(recording.hold(numbered(number), recordFile), QString());
        store.WriteRecord(numbered(number));
        ASSERT_EQ(recording.settle(true), QString());
    };
    {
        RecordFileStore store;
        ASSERT_TRUE(store.open(recordFile, templatePath));
        ASSERT_EQ(recording.catchUp(recordFile), QString());
        for (int number = 1; number <= 3; ++number) {
            storeWithCopy(store, number);
        }
    }
    GetParam().apply(recordFile, templatePath);

    EXPECT_TRUE(recording.catchUp(recordFile).contains(QStringLiteral("已被替换或删改")));
    {
        RecordFileStore store;
        ASSERT_TRUE(store.open(recordFile, templatePath));
        storeWithCopy(store, 4);
        store.WriteRecord(numbered(5));
    }
    EXPECT_EQ(recording.catchUp(recordFile), QString());
    std::multiset<QString> expected;
    for (int number = 1; number <= 5; ++number) {
        expected.insert(mainIdOf(number));
    }
    EXPECT_EQ(copiesIn(outboxPath), expected);
}

INSTANTIATE_TEST_SUITE_P(Changes, OutboxFileChangeTest, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
