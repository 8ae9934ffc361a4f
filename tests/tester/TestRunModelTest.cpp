#include "ScriptedSerialPort.h"

#include "common/AppState.h"
#include "support/ModelSequence.h"
#include "tester/TestRun.h"
#include "testinfo/ProductNumbering.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtGlobal>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The run as this test understands it, written apart from the class under test. States: I idle,
// Q start sent, R running, X stop sent, U a test may have begun unseen, B a test lost frames,
// C self-check. Events: G start, F start on a closed line, X stop, N no answer to a start, S R E P
// the tester's frames, L the line lost and back, W the test-information window (ports closed and
// reopened), K and k the self-check window opened and closed.
// Each cell is the next state, then what happens to the product's test: b it begins (readings
// cleared, numbered when a new product is due), c readings cleared, r the result is the test's,
// o the result is shown only, n numbered when due, s stored.
const char* const kEvents = "GFXNSREPLWKk";
const std::map<char, std::vector<std::string>> kModel = {
    //        G     F    X    N    S     R      E      P    L    W    K    k
    {'I', {"Qc", "I", "I", "I", "Rb", "Rbr", "I", "I", "U", "U", "C", "I"}},
    {'Q', {"Q", "Q", "U", "I", "Rb", "Rbr", "Ins", "I", "U", "U", "C", "Q"}},
    {'R', {"R", "R", "X", "R", "Rb", "Rr", "Is", "I", "B", "B", "C", "R"}},
    {'X', {"Qc", "I", "X", "X", "Rb", "Xr", "Is", "I", "B", "B", "C", "X"}},
    {'U', {"Qc", "I", "U", "U", "Rb", "Bo", "I", "I", "U", "U", "C", "U"}},
    {'B', {"B", "B", "U", "B", "Rb", "Bo", "I", "I", "B", "B", "C", "B"}},
    {'C', {"C", "C", "C", "C", "C", "Co", "C", "C", "C", "C", "C", "U"}},
};

char letterOf(RunState state) {
    switch (state) {
    case RunState::Idle:
        return 'I';
    case RunState::Requested:
        return 'Q';
    case RunState::Running:
        return 'R';
    case RunState::Stopping:
        return 'X';
    case RunState::Unsure:
        return 'U';
    case RunState::Interrupted:
        return 'B';
    case RunState::SelfCheck:
        return 'C';
    }
    return '?';
}

// One event of a sequence; a result carries the slot it reaches, its verdict and a mark of its own
// (its applied value), so that a reading on the board can be traced to the frame that brought it.
struct Event {
    char letter;
    int slot = 0;
    bool passed = true;
    int mark = 0;
};

struct Reading {
    int mark;
    bool passed;
};

const QString kUnseenEnd = QStringLiteral("没有收到这次测试的开始和结果");

// The real TestRun, ResultBoard and numbering, fed one sequence from a fresh start.
class Bench {
public:
    explicit Bench(const std::array<int, kSlotCount>& groupKinds) {
        for (int slot = 0; slot < kSlotCount; ++slot) {
            board.TestSlots.at(static_cast<std::size_t>(slot)).GroupKind =
                groupKinds.at(static_cast<std::size_t>(slot));
        }
        QFile ini(folder.filePath(QStringLiteral("config.ini")));
        if (ini.open(QIODevice::WriteOnly)) {
            ini.write("[system]\r\nautoadd=1\r\n");
        }
        ini.close();
        numbering.startUpSetUp(ini.fileName(), QStringLiteral("P0001"));
        run.setAnswerTime(0);
        run.setNewProductPending(true);
        QObject::connect(&run, &TestRun::newProductStarted, [this] {
            if (const std::optional<QString> number = numbering.advance()) {
                shownNumber = *number;
            }
        });
        QObject::connect(&run, &TestRun::testEnded, [this] {
            stored.push_back({shownNumber, board.TestSlots});
        });
        QObject::connect(&run, &TestRun::lineFailed,
                         [this](const QString& text) { told.push_back(text); });
    }

    bool numberingOn() const { return numbering.AutoNumbering(); }

    void play(const Event& event) {
        switch (event.letter) {
        case 'G':
            run.Start();
            break;
        case 'F':
            comTest.PortOpen(false);
            run.Start();
            comTest.PortOpen(true);
            break;
        case 'X':
            run.Stop();
            break;
        case 'N':
            // The answer time is zero: a start still waiting gives up at the next turn of the
            // event loop, and one that is not waiting has no timer to fire.
            if (run.state() == RunState::Requested &&
                !QTest::qWaitFor([&] { return run.state() != RunState::Requested; }, 5000)) {
                return;
            }
            QCoreApplication::processEvents();
            break;
        case 'R':
            deliver(resultFrame(event));
            break;
        case 'L':
            comTest.loseLine();
            run.lineLost();
            comTest.PortOpen(true);
            run.lineBack();
            break;
        case 'W':
            comTest.PortOpen(false);
            run.portsClosed();
            comTest.PortOpen(true);
            run.portsReopened();
            break;
        case 'K':
            run.selfCheckOpened();
            break;
        case 'k':
            run.selfCheckClosed();
            break;
        default:
            deliver(QByteArray("Y") + '\0' + event.letter);
        }
    }

    struct StoredTest {
        QString number;
        std::array<TestSlot, kSlotCount> testSlots;
    };

    QTemporaryDir folder;
    AppState app;
    ResultBoard board;
    ScriptedSerialPort comTest;
    ScriptedSerialPort comSNo;
    TestRun run{app, board, comTest, comSNo};
    ProductNumbering numbering;
    QString shownNumber = QStringLiteral("P0000");
    std::vector<StoredTest> stored;
    std::vector<QString> told;

private:
    void deliver(const QByteArray& bytes) {
        comTest.receive(bytes);
        run.tick();
        run.tick();
    }

    QByteArray resultFrame(const Event& event) const {
        QByteArray frame(13, '\0');
        frame[0] = 'Y';
        frame[2] = static_cast<char>(event.slot);
        frame[3] = static_cast<char>(event.passed ? 0 : 0x40);
        frame[4] =
            static_cast<char>(board.TestSlots.at(static_cast<std::size_t>(event.slot)).GroupKind);
        frame[6] = static_cast<char>(event.mark & 0xFF);
        frame[7] = static_cast<char>(event.mark >> 8);
        return frame;
    }
};

// Plays a sequence through the reference and the real run side by side; the first broken rule,
// with the step it broke at, or nothing.
class ModelCheck {
public:
    explicit ModelCheck(const std::array<int, kSlotCount>& groupKinds) : groupKinds_(groupKinds) {}

    std::optional<ModelFailure> run(const std::vector<Event>& events) {
        Bench bench(groupKinds_);
        if (!bench.numberingOn()) {
            return ModelFailure{0, "the numbering could not be set up"};
        }
        char state = 'I';
        bool numberDue = true;
        int numbersGiven = 0;
        std::map<int, Reading> readings;
        std::set<QString> numbersStored;
        std::size_t storedBefore = 0;
        for (std::size_t i = 0; i < events.size(); ++i) {
            const Event& event = events[i];
            const std::string& cell = kModel.at(state).at(
                static_cast<std::size_t>(std::string(kEvents).find(event.letter)));
            const std::size_t toldBefore = bench.told.size();
            const bool endSeenNothing = event.letter == 'E' && (state == 'I' || state == 'U');
            bench.play(event);
            state = cell.at(0);
            bool stores = false;
            for (const char effect : cell.substr(1)) {
                switch (effect) {
                case 'b':
                case 'n':
                    if (effect == 'b') {
                        readings.clear();
                    }
                    if (numberDue) {
                        numberDue = false;
                        ++numbersGiven;
                    }
                    break;
                case 'c':
                    readings.clear();
                    break;
                case 'r':
                    readings[event.slot] = {event.mark, event.passed};
                    numberDue = true;
                    break;
                case 's':
                    stores = true;
                    numberDue = true;
                    break;
                default:
                    break;
                }
            }
            if (letterOf(bench.run.state()) != state) {
                return ModelFailure{i, std::string("the run is in state ") +
                                           letterOf(bench.run.state()) + ", the model in " + state};
            }
            if (bench.stored.size() != storedBefore + (stores ? 1 : 0)) {
                return ModelFailure{i, stores ? "a finished test was not stored"
                                              : "a test was stored that must not be"};
            }
            if (stores) {
                if (auto broken =
                        checkStored(bench.stored.back(), readings, numbersStored, numbersGiven)) {
                    return ModelFailure{i, *broken};
                }
                ++storedBefore;
            }
            bool toldUnseen = false;
            for (std::size_t t = toldBefore; t < bench.told.size(); ++t) {
                toldUnseen = toldUnseen || bench.told[t].contains(kUnseenEnd);
            }
            if (toldUnseen != endSeenNothing) {
                return ModelFailure{i, toldUnseen ? "told that nothing of the test was seen, untrue"
                                                  : "an end of which nothing was seen went untold"};
            }
        }
        return std::nullopt;
    }

private:
    // A stored test holds exactly the readings its own frames brought; an item the test did not
    // reach is untested and fails; the verdict the record takes (every slot passed) holds exactly
    // when every item of the group was reached and passed; its number is new and follows the last.
    std::optional<std::string> checkStored(const Bench::StoredTest& test,
                                           const std::map<int, Reading>& readings,
                                           std::set<QString>& numbersStored, int numbersGiven) {
        bool everyItemPassed = true;
        bool everySlotPassed = true;
        for (int slot = 0; slot < kSlotCount; ++slot) {
            const TestSlot& stored = test.testSlots.at(static_cast<std::size_t>(slot));
            const int groupKind = groupKinds_.at(static_cast<std::size_t>(slot));
            everySlotPassed = everySlotPassed && stored.Passed;
            const auto reading = readings.find(slot);
            if (reading == readings.end()) {
                if (groupKind != 0 && (!stored.untested() || stored.Passed)) {
                    return "slot " + std::to_string(slot) + " was not reached but is not untested";
                }
                everyItemPassed = everyItemPassed && groupKind == 0;
                continue;
            }
            // The tester's frame for an empty slot carries no verdict: the slot passes.
            if (groupKind == 0) {
                continue;
            }
            everyItemPassed = everyItemPassed && reading->second.passed;
            const QString expected = QString::number(reading->second.mark);
            if (stored.MeasuredSet.trimmed().chopped(1) != expected ||
                stored.Passed != reading->second.passed || !stored.Tested) {
                return "slot " + std::to_string(slot) + " holds " +
                       stored.MeasuredSet.trimmed().toStdString() + " instead of the reading " +
                       expected.toStdString() + " of this test";
            }
        }
        if (everySlotPassed != everyItemPassed) {
            std::string told = "the verdict is ";
            told += everySlotPassed ? "passed" : "failed";
            told += " for a test whose items ";
            told += everyItemPassed ? "all passed" : "did not";
            return told;
        }
        if (!numbersStored.insert(test.number).second) {
            return "number " + test.number.toStdString() + " is on two stored tests";
        }
        const QString expected = QStringLiteral("P%1").arg(numbersGiven, 4, 10, QLatin1Char('0'));
        if (test.number != expected) {
            return "stored under " + test.number.toStdString() + ", the model's number is " +
                   expected.toStdString();
        }
        return std::nullopt;
    }

    std::array<int, kSlotCount> groupKinds_;
};

std::string asTable(ModelCheck& check, const std::vector<Event>& events) {
    std::ostringstream table;
    table << "step | event | slot | passed\n";
    for (std::size_t i = 0; i < events.size(); ++i) {
        table << i << " | " << events[i].letter << " | "
              << (events[i].letter == 'R' ? std::to_string(events[i].slot) : "") << " | "
              << (events[i].letter == 'R' ? (events[i].passed ? "yes" : "no") : "") << "\n";
    }
    if (const auto failure = check.run(events)) {
        table << "fails at step " << failure->step << ": " << failure->what << "\n";
    }
    return table.str();
}

// Lines produce long runs of whole tests with the odd disturbance: results and ends most often,
// starts, stops and losses now and then.
std::vector<Event> randomEvents(std::mt19937& random, std::size_t count) {
    const std::string weighted = "RRRRRRRRSSSSEEEEEGGGGXXPPNFLWKk";
    std::uniform_int_distribution<std::size_t> pick(0, weighted.size() - 1);
    std::uniform_int_distribution<int> slot(0, kSlotCount - 1);
    std::bernoulli_distribution passes(0.8);
    std::vector<Event> events;
    events.reserve(count);
    int mark = 0;
    for (std::size_t i = 0; i < count; ++i) {
        Event event{weighted[pick(random)]};
        if (event.letter == 'R') {
            event.slot = slot(random);
            event.passed = passes(random);
            mark = mark % 60000 + 1;
            event.mark = mark;
        }
        events.push_back(event);
    }
    return events;
}

std::array<int, kSlotCount> randomGroup(std::mt19937& random) {
    std::uniform_int_distribution<int> kind(0, 6);
    std::array<int, kSlotCount> kinds{};
    for (int& k : kinds) {
        k = kind(random);
    }
    return kinds;
}

} // namespace

// Every order of events a line can produce, drawn at random: the run follows the reference
// table, and every stored test holds its own readings, its own verdict and a number of its own.
// A failing seed is printed with the shortest sequence that still fails.
TEST(TestRunModel, EveryOrderOfEventsStoresOnlyWholeTrueTests) {
    constexpr std::size_t kEventsPerRun = 20000;
    constexpr int kRuns = 6;
    // TESTRUN_MODEL_SEED repeats the runs of a printed seed.
    const unsigned firstSeed = fromEnvironment("TESTRUN_MODEL_SEED", std::random_device{}());
    for (int n = 0; n < kRuns; ++n) {
        const unsigned seed = firstSeed + static_cast<unsigned>(n);
        std::mt19937 random(seed);
        ModelCheck check(randomGroup(random));
        const std::vector<Event> events = randomEvents(random, kEventsPerRun);
        if (const auto failure = check.run(events)) {
            FAIL() << "seed " << seed << "\n"
                   << asTable(check, shortestFailing(check, events, failure->step));
        }
    }
}
