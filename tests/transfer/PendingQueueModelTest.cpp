#include "QuickFtpTimeouts.h"
#include "TestFixtures.h"
#include "WatchedFtpClient.h"
#include "common/AppError.h"
#include "common/AppState.h"
#include "common/CodePage936.h"
#include "platform/OrderedJobRunner.h"
#include "records/EndOfTestPipeline.h"
#include "records/RecordFileStore.h"
#include "records/RecordSaving.h"
#include "support/EventPump.h"
#include "support/FtpServerProcess.h"
#include "support/ModelSequence.h"
#include "support/RecordingPrompter.h"
#include "support/ShippedAppDir.h"
#include "transfer/PendingQueue.h"
#include "transfer/TransferFiles.h"
#include "transfer/TransferKey.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The send queue as this test understands it, written apart from the classes under test.
// Events: E a test ends, S the operator presses the send button (only while it is enabled),
// F a record file taken into autosave, f autosave let go, A and a the FTP settings confirmed
// with automatic and with manual sending, O confirmed with transfer off, U D N R the server up,
// down, refusing every rename, refusing every file, X the program restarted. Autosave changes
// nothing in where a test ends up: the queue takes it from the record file or from the test
// itself, once either way.

// What the server does with each request, by its state. An upload is s sent, i in doubt (the
// file is there under its temporary name, its rename refused), r refused (550: counted against
// its name), d not reached. A settling of an upload in doubt: l landed, k kept for later. A
// log-in: y answered, d not reached.
struct Answers {
    char upload;
    char settle;
    char logIn;
};
const std::map<char, Answers> kServer = {
    {'U', {'s', 'l', 'y'}},
    {'D', {'d', 'k', 'd'}},
    {'N', {'i', 'k', 'y'}},
    {'R', {'r', 'k', 'y'}},
};

// The send button after a request ends, by the kind of request (m manual send, a automatic
// send, c connection test) and how it ended (completed, failed, not reached): 1 enabled,
// 0 disabled, = as it was. A manual send disables the button when pressed.
enum End { Completed, Failed, NotReached };
const std::map<char, std::array<char, 3>> kButton = {
    //      completed failed not reached
    {'m', {'1', '=', '='}},
    {'a', {'1', '1', '0'}},
    {'c', {'=', '0', '0'}},
};

End endOf(char answer) {
    switch (answer) {
    case 's':
    case 'l':
    case 'y':
        return Completed;
    case 'd':
        return NotReached;
    default:
        return Failed;
    }
}

// Where the model has each test; a test not listed was never queued.
enum class Place { Queued, InDoubt, Sent };

class Model {
public:
    void play(char event) {
        toldFailure_ = false;
        switch (event) {
        case 'E':
            testEnded();
            break;
        case 'S':
            if (button_) {
                manualSend();
            }
            break;
        case 'F':
            autosave_ = true;
            break;
        case 'f':
            autosave_ = false;
            break;
        case 'A':
        case 'a':
            transferOn_ = true;
            automatic_ = storedAutomatic_ = event == 'A';
            button_ = true;
            connectionTest();
            break;
        case 'O':
            transferOn_ = false;
            button_ = false;
            break;
        case 'X':
            restart();
            break;
        default:
            server_ = event;
        }
    }

    const std::map<int, Place>& places() const { return places_; }
    int tests() const { return tests_; }
    bool button() const { return button_; }
    bool autosave() const { return autosave_; }
    bool transferOn() const { return transferOn_; }
    bool storedAutomatic() const { return storedAutomatic_; }
    // A send of this step failed and must have been told.
    bool toldFailure() const { return toldFailure_; }

private:
    void testEnded() {
        ++tests_;
        if (!transferOn_) {
            return;
        }
        places_[tests_] = Place::Queued;
        queue_.push_back(tests_);
        if (automatic_) {
            upload({tests_}, 'a');
        }
    }

    // Uploads in doubt are settled first; batches of twenty follow while the server takes them.
    void manualSend() {
        button_ = false;
        if (!settleInDoubt()) {
            return;
        }
        for (;;) {
            const std::vector<int> batch = nextBatch();
            if (batch.empty()) {
                button_ = true;
                return;
            }
            if (endOf(upload(batch, 'm')) != Completed) {
                return;
            }
        }
    }

    // False when the server cannot settle them now: the manual send ends there.
    bool settleInDoubt() {
        const char answer = kServer.at(server_).settle;
        bool any = false;
        for (auto& [test, place] : places_) {
            if (place != Place::InDoubt) {
                continue;
            }
            any = true;
            if (answer == 'l') {
                place = Place::Sent;
                queue_.erase(std::find(queue_.begin(), queue_.end(), test));
            }
        }
        if (any && answer != 'l') {
            toldFailure_ = true;
            return false;
        }
        return true;
    }

    std::vector<int> nextBatch() const {
        std::vector<int> batch;
        for (const int test : queue_) {
            if (places_.at(test) == Place::Queued && setAside_.count(test) == 0 &&
                batch.size() < 20) {
                batch.push_back(test);
            }
        }
        return batch;
    }

    char upload(const std::vector<int>& rows, char kind) {
        const char answer = kServer.at(server_).upload;
        switch (answer) {
        case 's':
            for (const int test : rows) {
                places_[test] = Place::Sent;
                queue_.erase(std::find(queue_.begin(), queue_.end(), test));
            }
            break;
        case 'i':
            for (const int test : rows) {
                places_[test] = Place::InDoubt;
            }
            break;
        case 'r':
            if (++refusals_[rows.front()] == PendingQueue::kRefusalsBeforeSetAside) {
                setAside_.insert(rows.front());
                refusals_.erase(rows.front());
            }
            break;
        default:
            break;
        }
        toldFailure_ = toldFailure_ || answer != 's';
        pressButton(kind, endOf(answer));
        return answer;
    }

    void connectionTest() {
        const char answer = kServer.at(server_).logIn;
        pressButton('c', endOf(answer));
        if (answer == 'd') {
            automatic_ = false;
        }
    }

    void pressButton(char kind, End end) {
        const char next = kButton.at(kind).at(end);
        if (next != '=') {
            button_ = next == '1';
        }
    }

    // What a run keeps only for itself goes; the start-up test settles what is in doubt.
    void restart() {
        refusals_.clear();
        setAside_.clear();
        automatic_ = storedAutomatic_;
        button_ = transferOn_;
        if (!transferOn_) {
            return;
        }
        connectionTest();
        if (kServer.at(server_).logIn == 'y') {
            settleInDoubt();
            toldFailure_ = false;
        }
    }

    char server_ = 'U';
    bool transferOn_ = true;
    bool automatic_ = true;
    bool storedAutomatic_ = true;
    bool autosave_ = false;
    bool button_ = true;
    bool toldFailure_ = false;
    int tests_ = 0;
    std::map<int, Place> places_;
    std::vector<int> queue_;
    std::map<int, int> refusals_;
    std::set<int> setAside_;
};

// One run of the program on the station, started as the start-up starts it.
struct Program {
    Program(const QString& appDir, const QString& stationKey, const FtpServer& to, bool FTPen,
            bool AutoSend)
        : server(to),
          saving(app, prompter, pipeline, worker, std::make_shared<RecordFileStore>(stationKey)) {
        app.AppDir = appDir;
        app.FTPen = FTPen;
        app.AutoSend = AutoSend;
        pipeline.setSteps({&saving, &queue});
        queue.open();
        saving.loadsave();
        queue.switchTransfer(FTPen);
        if (FTPen) {
            queue.testConnection(ConnectionCheck::StartUp, server);
        }
    }

    // Every job of the worker done, every request ended and every outcome told.
    bool quiet() {
        return pumpEventsUntil(
            [&] {
                if (worker.busy() || client.open() > 0) {
                    return false;
                }
                QCoreApplication::processEvents();
                return !worker.busy() && client.open() == 0;
            },
            60s);
    }

    AppState app;
    // Jobs of the worker hand files to the client, so it outlives the worker.
    WatchedFtpClient client{quickTimeouts()};
    OrderedJobRunner worker;
    RecordingPrompter prompter;
    FtpServer server;
    EndOfTestPipeline pipeline{worker};
    RecordSaving saving;
    PendingQueue queue{app, worker, client, prompter, [this] { return server; }};
};

// Each test's rows in sendtmp.mdb and its files on the server, read without the program's
// classes.
struct Found {
    std::map<int, int> queued;
    std::map<int, int> inJournal;
    std::map<int, int> onServer;
    std::map<int, int> temporary;
    std::vector<std::string> faults;
};

// The queue's rows, each with the number of its test, by rowid, and the rowids the upload
// journal names.
struct QueueFile {
    std::map<qint64, int> rows;
    std::vector<qint64> inJournal;
};

// Nothing when the file cannot be read.
std::optional<QueueFile> readQueue(const QString& path) {
    sqlite3* db = nullptr;
    std::optional<QueueFile> read;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        read.emplace();
        sqlite3_stmt* rows = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT rowid, productno FROM record", -1, &rows, nullptr) !=
            SQLITE_OK) {
            read.reset();
        }
        while (read && sqlite3_step(rows) == SQLITE_ROW) {
            read->rows[sqlite3_column_int64(rows, 0)] = numberOf(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(rows, 1))));
        }
        sqlite3_finalize(rows);
        sqlite3_stmt* journal = nullptr;
        // The journal is made with the first upload.
        if (read && sqlite3_prepare_v2(db, "SELECT rowids FROM uploading", -1, &journal, nullptr) ==
                        SQLITE_OK) {
            while (sqlite3_step(journal) == SQLITE_ROW) {
                const QString ids = QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(journal, 0)));
                for (const QString& id : ids.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                    read->inJournal.push_back(id.toLongLong());
                }
            }
        }
        sqlite3_finalize(journal);
    }
    sqlite3_close(db);
    return read;
}

QStringList productNosIn(const QByteArray& file) {
    const QString text =
        CodePage936::decode(TransferFiles::ScrambleTransferFile(file, TransferKey::defaultKey()));
    QStringList numbers;
    for (const QString& line : text.split(QStringLiteral("\r\n"))) {
        if (line.startsWith(QStringLiteral("产品编号:"))) {
            numbers.append(line.mid(5));
        }
    }
    return numbers;
}

// The line: its data folder, its record file and its FTP server, which outlive each program.
class Station {
public:
    Station() : recordFile_(appDir_.file(QStringLiteral("saved.mdb"))) {}

    bool serverUp() const { return ftp_.port() != 0; }

    // From a fresh start: false when the program cannot be started.
    bool start(const Model& model) {
        program_.reset();
        QByteArray config = "[system]\r\nautosave=0\r\n";
        if (model.autosave()) {
            config = "[system]\r\nautosave=1\r\nsavepath=" + recordFile_.toUtf8() + "\r\n";
        }
        appDir_.writeConfig(config);
        try {
            program_ = std::make_unique<Program>(
                appDir_.path(), appDir_.file(QStringLiteral("station.key")), server(),
                model.transferOn(), model.storedAutomatic());
        } catch (const AppError&) {
            return false;
        }
        return program_->quiet();
    }

    // Plays the event, as the model saw it before, until everything it caused has ended.
    bool play(char event, const Model& before) {
        told_ = program_->prompter.shown.size();
        Program& program = *program_;
        switch (event) {
        case 'E':
            program.saving.testEnded(numberedProduct(before.tests() + 1));
            break;
        case 'S':
            if (program.queue.sendEnabled()) {
                program.queue.CmdSend();
            }
            break;
        case 'F':
            if (!program.saving.autosaveOn()) {
                program.prompter.fileAnswers = {recordFile_};
                program.saving.toggleAutosave();
            }
            break;
        case 'f':
            if (program.saving.autosaveOn()) {
                program.saving.toggleAutosave();
            }
            break;
        case 'A':
        case 'a':
            program.app.FTPen = true;
            program.app.AutoSend = event == 'A';
            program.queue.switchTransfer(true);
            program.queue.testConnection(ConnectionCheck::Settings, server());
            break;
        case 'O':
            program.app.FTPen = false;
            program.queue.switchTransfer(false);
            break;
        case 'X':
            return true;
        default:
            return serveAs(event);
        }
        return program.quiet();
    }

    PendingQueue& queue() { return program_->queue; }
    int mostUploadsAtOnce() const { return program_->client.mostUploadsAtOnce(); }
    bool warnedSinceStep() const {
        for (qsizetype i = told_; i < program_->prompter.shown.size(); ++i) {
            if (program_->prompter.shown[i].icon == PromptIcon::Warning) {
                return true;
            }
        }
        return false;
    }

    Found found() const {
        Found found;
        const auto queue = readQueue(appDir_.file(QStringLiteral("sendtmp.mdb")));
        if (!queue) {
            found.faults.push_back("sendtmp.mdb cannot be read");
            return found;
        }
        for (const auto& [rowId, test] : queue->rows) {
            ++found.queued[test];
        }
        for (const qint64 rowId : queue->inJournal) {
            const auto row = queue->rows.find(rowId);
            if (row != queue->rows.end()) {
                ++found.inJournal[row->second];
            }
        }
        const QDir folder(ftp_.folder());
        for (const QString& name : folder.entryList(QDir::Files)) {
            QFile file(folder.filePath(name));
            if (!file.open(QIODevice::ReadOnly)) {
                found.faults.push_back("the server's file " + name.toStdString() +
                                       " cannot be read");
                continue;
            }
            std::map<int, int>& where =
                name.endsWith(QStringLiteral(".part")) ? found.temporary : found.onServer;
            if (!name.endsWith(QStringLiteral(".part")) && !name.endsWith(QStringLiteral(".dat"))) {
                found.faults.push_back("the server holds " + name.toStdString());
            }
            for (const QString& productNo : productNosIn(file.readAll())) {
                ++where[numberOf(productNo)];
            }
        }
        return found;
    }

private:
    FtpServer server() const {
        return {QStringLiteral("127.0.0.1"), ftpPort_, ftp_.userName(), ftp_.password(), false, {}};
    }

    bool serveAs(char state) {
        if (state == serving_) {
            return true;
        }
        serving_ = state;
        if (state == 'D') {
            ftp_.stop();
            return true;
        }
        const FtpServerProcess::Access access = state == 'U' ? FtpServerProcess::Access::Write
                                                : state == 'N'
                                                    ? FtpServerProcess::Access::WriteWithoutRename
                                                    : FtpServerProcess::Access::ReadOnly;
        return ftp_.restart(access);
    }

    ShippedAppDir appDir_;
    QString recordFile_;
    FtpServerProcess ftp_;
    quint16 ftpPort_ = ftp_.port();
    char serving_ = 'U';
    std::unique_ptr<Program> program_;
    qsizetype told_ = 0;
};

std::string count(const std::map<int, int>& counts, int test) {
    const auto found = counts.find(test);
    return std::to_string(found == counts.end() ? 0 : found->second);
}

// Each test is where the model has it, in one place only: queued, in doubt (queued, named by the
// upload journal, its file on the server under its temporary name), or on the server once.
std::optional<std::string> misplaced(const Model& model, const Found& found) {
    if (!found.faults.empty()) {
        return found.faults.front();
    }
    for (int test = 1; test <= model.tests(); ++test) {
        const auto place = model.places().find(test);
        std::string expected = "0000";
        if (place != model.places().end()) {
            expected = place->second == Place::Queued    ? "1000"
                       : place->second == Place::InDoubt ? "1101"
                                                         : "0010";
        }
        const std::string seen = count(found.queued, test) + count(found.inJournal, test) +
                                 count(found.onServer, test) + count(found.temporary, test);
        if (seen != expected) {
            return "test " + std::to_string(test) +
                   " is queued, in the journal, on the server, under a temporary name " + seen +
                   " times; the model says " + expected;
        }
    }
    return std::nullopt;
}

class ModelCheck {
public:
    std::optional<ModelFailure> run(const std::vector<char>& events) {
        Station station;
        Model model;
        if (!station.serverUp() || !station.start(model)) {
            return ModelFailure{0, "the station could not be set up"};
        }
        for (std::size_t i = 0; i < events.size(); ++i) {
            const char event = events[i];
            const Model before = model;
            model.play(event);
            const bool played = event == 'X' ? station.start(model) : station.play(event, before);
            if (!played) {
                return ModelFailure{i,
                                    "the step did not end: the server did not come up or a request "
                                    "never ended"};
            }
            if (auto broken = misplaced(model, station.found())) {
                return ModelFailure{i, *broken};
            }
            if (station.queue().sendEnabled() != model.button()) {
                return ModelFailure{i, std::string("the send button is ") +
                                           (model.button() ? "disabled" : "enabled") +
                                           ", the model's is not"};
            }
            if (station.mostUploadsAtOnce() > 1) {
                return ModelFailure{i, "two uploads were under way at once"};
            }
            if (model.toldFailure() && !station.warnedSinceStep()) {
                return ModelFailure{i, "a send that failed went untold"};
            }
        }
        return std::nullopt;
    }
};

// Tests end most often and the operator sends now and then; the server and the settings change
// less often, and the program restarts now and again.
const char* const kWeighted = "EEEEEEEESSSSFfAaOUUUDDNNRRX";

} // namespace

// Sequences the model once failed on, shrunk, kept as they were found.
TEST(PendingQueueModel, SequencesThatOnceFailedStayMended) {
    struct Case {
        const char* name;
        const char* events;
    };
    const Case cases[] = {
        // The rename refused, the upload in doubt; the manual send cannot settle it and ends as a
        // failed manual send, its button left disabled.
        {"a manual send that cannot settle", "NES"},
        // Both uploads in doubt settle before the manual send's batch is handed over: the send
        // must go on, not wait for ends that have come already.
        {"settlings that end before their batch", "NEEDUaS"},
    };
    ModelCheck check;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<char> events(c.events, c.events + std::string_view(c.events).size());
        if (check.run(events)) {
            ADD_FAILURE() << described(check, events);
        }
    }
}

// Every order of tests, sends, settings, server faults and restarts, drawn at random: each test
// is in one place, queued or on the server, exactly as the reference has it; nothing reaches the
// server twice; a failed send leaves its rows queued and is told; the send button follows the
// reference. A failing seed is printed with the shortest sequence that still fails.
TEST(PendingQueueModel, EveryOrderOfEventsDeliversEachTestOnce) {
    // QUEUE_MODEL_SEED repeats the runs of a printed seed; QUEUE_MODEL_RUNS and QUEUE_MODEL_STEPS
    // make a longer run.
    ModelCheck check;
    if (const std::optional<std::string> failure =
            firstFailingSeed(check, "QUEUE_MODEL", kWeighted, 4, 80)) {
        FAIL() << *failure;
    }
}
