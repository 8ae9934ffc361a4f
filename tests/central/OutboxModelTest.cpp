#include "CentralServer.h"
#include "TestFixtures.h"
#include "central/Outbox.h"
#include "central/OutboxDrain.h"
#include "central/OutboxRecording.h"
#include "central/OutboxStep.h"
#include "common/AppError.h"
#include "common/AppState.h"
#include "platform/OrderedJobRunner.h"
#include "records/EndOfTestPipeline.h"
#include "records/RecordFileStore.h"
#include "records/RecordSaving.h"
#include "settings/Defaults.h"
#include "support/ModelSequence.h"
#include "support/RecordingPrompter.h"
#include "support/ShippedAppDir.h"

#include <QDeadlineTimer>
#include <array>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

namespace {

const QString kSchemaFile = QStringLiteral(CENTRAL_SQL_FILE);
const QString kRefusedBarcode = QStringLiteral("REFUSED");
constexpr int kBatchRows = 3;

// The outbox as this test understands it, written apart from the classes under test. Events:
// E a test stored, Q a test stored whose record the server refuses, W a test whose record write
// fails, P the sender sends one batch, U D the server up and down, h the program stopped after
// the outbox's copy was held and before the record write, k stopped after the record write and
// before the copy was settled, X the program restarted, C the settings changed to the other
// station name.

// Where a copy ends up, by how its test ended: w waiting in the outbox, - nowhere.
const std::map<char, char> kCopyAfter = {
    {'E', 'w'}, {'Q', 'w'}, {'W', '-'}, {'h', '-'}, {'k', 'w'},
};

// One batch of the sender, by the state of its connection (n none, c live, s one the server's
// stop cut) and the server (up, down): the batch a sent, f failed; then the connection after it.
// A cut connection fails the next batch it carries and is dropped; an empty outbox carries none.
struct Send {
    char batch;
    char connection;
};
const std::map<char, std::array<Send, 2>> kSend = {
    //        up          down
    {'n', {{{'a', 'c'}, {'f', 'n'}}}},
    {'c', {{{'a', 'c'}, {'f', 'n'}}}},
    {'s', {{{'f', 'n'}, {'f', 'n'}}}},
};

enum class Place { Waiting, SetAside, Sent };

struct Copy {
    Place place = Place::Waiting;
    QString station;
    bool refused = false;
};

class Model {
public:
    void play(char event) {
        setAsideNow_.clear();
        switch (event) {
        case 'P':
            send();
            break;
        case 'U':
            up_ = true;
            break;
        case 'D':
            up_ = false;
            connection_ = connection_ == 'n' ? 'n' : 's';
            break;
        case 'X':
            connection_ = 'n';
            break;
        case 'C':
            connection_ = 'n';
            station_ = QString::fromUtf8(
                station_ == QString::fromUtf8(kStations[0]) ? kStations[1] : kStations[0]);
            break;
        default:
            testEnded(event);
        }
    }

    int tests() const { return tests_; }
    const std::map<int, Copy>& copies() const { return copies_; }
    const QString& station() const { return station_; }
    bool up() const { return up_; }
    // Tests set aside by this step, each to be told once.
    const std::vector<int>& setAsideNow() const { return setAsideNow_; }

    static constexpr std::array<const char*, 2> kStations = {"线1", "线2"};

private:
    void testEnded(char event) {
        ++tests_;
        if (event == 'h' || event == 'k') {
            connection_ = 'n';
        }
        if (kCopyAfter.at(event) == 'w') {
            copies_[tests_] = {Place::Waiting, station_, event == 'Q'};
        }
    }

    // Oldest first; a refused record is set aside and the others of its batch go on.
    void send() {
        std::vector<int> batch;
        for (const auto& [test, copy] : copies_) {
            if (copy.place == Place::Waiting && batch.size() < kBatchRows) {
                batch.push_back(test);
            }
        }
        if (batch.empty()) {
            // Only a connection is made; one the server's stop cut is not noticed yet.
            if (connection_ != 's') {
                connection_ = up_ ? 'c' : 'n';
            }
            return;
        }
        const Send outcome = kSend.at(connection_).at(up_ ? 0 : 1);
        connection_ = outcome.connection;
        if (outcome.batch != 'a') {
            return;
        }
        for (const int test : batch) {
            Copy& copy = copies_[test];
            copy.place = copy.refused ? Place::SetAside : Place::Sent;
            if (copy.refused) {
                setAsideNow_.push_back(test);
            }
        }
    }

    bool up_ = true;
    char connection_ = 'n';
    QString station_ = QString::fromUtf8(kStations[0]);
    int tests_ = 0;
    std::map<int, Copy> copies_;
    std::vector<int> setAsideNow_;
};

// One run of the station's end of test with the central outbox, composed as the main window
// composes it, and the sender's side, sending a batch when the test says so.
class Program {
public:
    Program(const QString& appDir, const QString& stationKey, const CentralSettings& settings)
        : saving_(app_, prompter_, pipeline_, worker_,
                  std::make_shared<RecordFileStore>(stationKey)) {
        app_.AppDir = appDir;
        pipeline_.setSteps({&holdStep_, &saving_, &settleStep_});
        saving_.loadsave();
        startCentral(settings);
    }

    // The settings the central link starts with, or changes to: the copies a stop left held are
    // settled first.
    void startCentral(const CentralSettings& settings) {
        recording_ = std::make_shared<OutboxRecording>(
            outboxPath(), templatePath(), Defaults::databasePassword(), settings.station, [] {});
        worker_.post(QStringLiteral("中心数据库发件箱"),
                     [recording = recording_, this]() -> OrderedJobRunner::Outcome {
                         const QString failure = recording->recover();
                         return [this, failure] {
                             if (!failure.isEmpty()) {
                                 told_.append(failure);
                             }
                         };
                     });
        idle();
        drain_.reset();
        outbox_ =
            std::make_unique<Outbox>(outboxPath(), templatePath(), Defaults::databasePassword());
        drain_ = std::make_unique<OutboxDrain>(settings, *outbox_, kBatchRows);
    }

    void testEnded(const TestRecord& test) {
        saving_.testEnded(test);
        idle();
    }

    void sendBatch() { drain_->sendBatch(); }
    QStringList takeSetAside() { return drain_->takeSetAside(); }
    // What the outbox's steps told the operator.
    QStringList takeTold() { return std::exchange(told_, {}); }

    QString outboxPath() const { return app_.AppDir + QStringLiteral("outbox.mdb"); }
    QString templatePath() const { return app_.AppDir + QStringLiteral("record.mdb"); }

private:
    void idle() { worker_.waitForIdle(QDeadlineTimer(30s)); }

    OutboxStep step(OutboxStep::Phase phase) {
        return {phase, [this] { return recording_; },
                [this](const QString& text) { told_.append(text); }};
    }

    AppState app_;
    OrderedJobRunner worker_;
    RecordingPrompter prompter_;
    EndOfTestPipeline pipeline_{worker_};
    RecordSaving saving_;
    std::shared_ptr<OutboxRecording> recording_;
    OutboxStep holdStep_ = step(OutboxStep::Phase::Hold);
    OutboxStep settleStep_ = step(OutboxStep::Phase::Settle);
    std::unique_ptr<Outbox> outbox_;
    std::unique_ptr<OutboxDrain> drain_;
    QStringList told_;
};

// Runs SQL on a file of the station through SQLite itself; false when it cannot.
bool sqliteExec(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    bool done = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK &&
                sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return done;
}

// Each copy in the outbox with its mark (0 waiting, 1 held, 2 set aside), by test; nothing when
// the outbox cannot be read.
std::optional<std::map<int, std::vector<int>>> outboxRows(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_stmt* rows = nullptr;
    std::optional<std::map<int, std::vector<int>>> found;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT productno, outbox_held FROM record", -1, &rows, nullptr) ==
            SQLITE_OK) {
        found.emplace();
        while (sqlite3_step(rows) == SQLITE_ROW) {
            const QString productNo =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(rows, 0)));
            (*found)[numberOf(productNo)].push_back(sqlite3_column_int(rows, 1));
        }
    }
    sqlite3_finalize(rows);
    sqlite3_close(db);
    return found;
}

// The station: its data folder and record file, and the server, which outlive each program.
class Station {
public:
    explicit Station(CentralServer& server)
        : recordFile_(appDir_.file(QStringLiteral("saved.mdb"))), server_(server) {
        appDir_.writeConfig("[system]\r\nautosave=1\r\nsavepath=" + recordFile_.toUtf8() + "\r\n");
    }

    // The server up with its table made afresh, with a rule that refuses some records; false when
    // it cannot be.
    bool setUp(const Model& model) {
        if (!server_.cluster().isRunning() && !server_.cluster().start()) {
            return false;
        }
        server_.query(QStringLiteral("DROP TABLE IF EXISTS record CASCADE"));
        if (!server_.cluster().psqlFile(kSchemaFile, QStringLiteral("central"))) {
            return false;
        }
        server_.query(QStringLiteral("ALTER TABLE record ADD CONSTRAINT barcode_checked CHECK "
                                     "(productbarcode <> '%1')")
                          .arg(kRefusedBarcode));
        return restart(model);
    }

    bool restart(const Model& model) {
        program_.reset();
        try {
            program_ = std::make_unique<Program>(appDir_.path(), stationKey(), settings(model));
        } catch (const AppError&) {
            return false;
        }
        return true;
    }

    // Plays the event as the model had it before; false when the station could not play it.
    bool play(char event, const Model& before) {
        setAside_.clear();
        const TestRecord test = numberedProduct(before.tests() + 1);
        switch (event) {
        case 'E':
            program_->testEnded(test);
            return true;
        case 'Q': {
            TestRecord refused = test;
            refused.productBarcode = kRefusedBarcode;
            program_->testEnded(refused);
            return true;
        }
        case 'W':
            return storeFailing(test);
        case 'P':
            program_->sendBatch();
            setAside_ = program_->takeSetAside();
            return true;
        case 'U':
            return before.up() || server_.cluster().start();
        case 'D':
            return !before.up() || server_.cluster().stop();
        case 'h':
        case 'k':
            return stopWhileStoring(test, event == 'k', before);
        case 'X':
            return restart(before);
        default: {
            Model after = before;
            after.play(event);
            program_->startCentral(settings(after));
            return true;
        }
        }
    }

    const QStringList& setAsideTold() const { return setAside_; }
    QStringList takeTold() { return program_->takeTold(); }
    const QString& outboxPath() const { return outboxPath_; }

    // "station|productno|rows" of the server's table, or nothing while it cannot be read.
    std::optional<QStringList> serverRows() {
        const QString rows = server_.query(QStringLiteral(
            "SELECT station || '|' || productno || '|' || count(*) FROM record GROUP BY "
            "station, productno UNION ALL SELECT 'rows|' || count(*) || '|0' FROM record"));
        if (rows.isEmpty()) {
            return std::nullopt;
        }
        QStringList lines = rows.split(QLatin1Char('\n'));
        lines.removeIf(
            [](const QString& line) { return line.startsWith(QStringLiteral("rows|")); });
        return lines;
    }

private:
    CentralSettings settings(const Model& model) const {
        CentralSettings settings = server_.settings();
        settings.station = model.station();
        return settings;
    }

    QString stationKey() const { return appDir_.file(QStringLiteral("station.key")); }

    // The record file refuses the write, as a failing disk would.
    bool storeFailing(const TestRecord& test) {
        if (!sqliteExec(recordFile_, "CREATE TRIGGER refuse BEFORE INSERT ON record BEGIN "
                                     "SELECT RAISE(ABORT, 'disk I/O error'); END")) {
            return false;
        }
        program_->testEnded(test);
        return sqliteExec(recordFile_, "DROP TRIGGER refuse");
    }

    // What a stop between the outbox's copy and the record write, or between the record write
    // and the copy's settling, leaves behind; the next start settles it.
    bool stopWhileStoring(const TestRecord& test, bool written, const Model& before) {
        program_.reset();
        try {
            Outbox outbox(outboxPath_, appDir_.file(QStringLiteral("record.mdb")),
                          Defaults::databasePassword());
            outbox.hold(test, recordFile_, before.station());
            if (written) {
                RecordFileStore store(stationKey());
                if (!store.open(recordFile_, appDir_.file(QStringLiteral("record.mdb")))) {
                    return false;
                }
                store.WriteRecord(test);
            }
        } catch (const AppError&) {
            return false;
        }
        return restart(before);
    }

    ShippedAppDir appDir_;
    QString recordFile_;
    QString outboxPath_ = appDir_.file(QStringLiteral("outbox.mdb"));
    CentralServer& server_;
    std::unique_ptr<Program> program_;
    QStringList setAside_;
};

// Each copy is where the model has it: waiting or set aside in the outbox once, or on the server
// once under the station it was stored under; a copy that must not be sent is nowhere.
std::optional<std::string> misplaced(const Model& model,
                                     const std::map<int, std::vector<int>>& outbox,
                                     const std::optional<QStringList>& server) {
    for (int test = 1; test <= model.tests(); ++test) {
        const auto copy = model.copies().find(test);
        std::vector<int> expected;
        if (copy != model.copies().end() && copy->second.place != Place::Sent) {
            expected = {copy->second.place == Place::Waiting ? 0 : 2};
        }
        const auto found = outbox.find(test);
        const std::vector<int> seen = found == outbox.end() ? std::vector<int>() : found->second;
        if (seen != expected) {
            std::ostringstream text;
            text << "test " << test << " has " << seen.size() << " rows in the outbox, the model "
                 << expected.size();
            for (const int mark : seen) {
                text << "; one marked " << mark;
            }
            return text.str();
        }
    }
    if (!server) {
        return std::nullopt;
    }
    QStringList expected;
    for (const auto& [test, copy] : model.copies()) {
        if (copy.place == Place::Sent) {
            expected.append(
                QStringLiteral("%1|P%2|1").arg(copy.station).arg(test, 4, 10, QLatin1Char('0')));
        }
    }
    QStringList seen = *server;
    seen.sort();
    expected.sort();
    if (seen != expected) {
        return "the server holds " + seen.join(QLatin1Char(' ')).toStdString() +
               "; the model has " + expected.join(QLatin1Char(' ')).toStdString();
    }
    return std::nullopt;
}

// One server for every sequence: a cluster takes long to make.
class ModelCheck {
public:
    std::optional<ModelFailure> run(const std::vector<char>& events) {
        Station station(server_);
        Model model;
        if (!station.setUp(model)) {
            return ModelFailure{0, "the station could not be set up"};
        }
        for (std::size_t i = 0; i < events.size(); ++i) {
            const Model before = model;
            model.play(events[i]);
            if (!station.play(events[i], before)) {
                return ModelFailure{i, "the station could not play the event"};
            }
            const auto outbox = outboxRows(station.outboxPath());
            if (!outbox) {
                return ModelFailure{i, "the outbox cannot be read"};
            }
            // The server's table is read while it is up; what it holds cannot change meanwhile.
            const std::optional<QStringList> server =
                model.up() ? station.serverRows() : std::nullopt;
            if (model.up() && !server) {
                return ModelFailure{i, "the server's table cannot be read"};
            }
            if (auto broken = misplaced(model, *outbox, server)) {
                return ModelFailure{i, *broken};
            }
            if (auto broken = toldWrongly(model, station)) {
                return ModelFailure{i, *broken};
            }
        }
        return std::nullopt;
    }

private:
    CentralServer server_;

    // A record set aside is told once, when it is set aside; nothing else is told.
    static std::optional<std::string> toldWrongly(const Model& model, Station& station) {
        const QStringList told = station.takeTold();
        if (!told.isEmpty()) {
            return "the outbox told: " + told.join(QLatin1Char('\n')).toStdString();
        }
        const QStringList& setAside = station.setAsideTold();
        if (setAside.size() != static_cast<qsizetype>(model.setAsideNow().size())) {
            return std::to_string(setAside.size()) + " records told as set aside, the model " +
                   std::to_string(model.setAsideNow().size());
        }
        for (std::size_t i = 0; i < model.setAsideNow().size(); ++i) {
            const QString mainId = numberedProduct(model.setAsideNow()[i]).mainId;
            if (!setAside[static_cast<qsizetype>(i)].contains(mainId)) {
                return "the record set aside is not " + mainId.toStdString();
            }
        }
        return std::nullopt;
    }
};

// Tests are stored and the sender sends most often; refusals, failed writes, stops, the server
// going away and new settings now and then.
const char* const kWeighted = "EEEEEEQQWWPPPPPPPUUDhkXC";

} // namespace

// Every order of stored, refused and failed records, sends, stops, server faults and new
// settings, drawn at random: each stored record reaches the server exactly once under the station
// it was stored under, a copy of a record that was never stored never does, a refused record is
// set aside, told once and holds nothing back, and nothing is lost across a stop. A failing seed
// is printed with the shortest sequence that still fails.
TEST(OutboxModel, EveryOrderOfEventsSendsEachStoredRecordOnce) {
    // OUTBOX_MODEL_SEED repeats the runs of a printed seed; OUTBOX_MODEL_RUNS and
    // OUTBOX_MODEL_STEPS make a longer run.
    ModelCheck check;
    if (const std::optional<std::string> failure =
            firstFailingSeed(check, "OUTBOX_MODEL", kWeighted, 3, 60)) {
        FAIL() << *failure;
    }
}
