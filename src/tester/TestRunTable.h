#pragma once

#include <cstdint>

// Where the program stands with the tester's current test.
enum class RunState : std::uint8_t {
    Idle,      // no test under way
    Requested, // the program sent "#G" and waits for the tester's "S"
    Running,   // a test under way, every frame of it seen since its start
    Stopping,  // the program sent "#U" to a running test and waits for its "P" (or a crossing "E")
    // A test may have begun unseen (the line or the ports were down, a start was withdrawn, the
    // self-check just ended): a result alone does not make a test of its own here.
    Unsure,
    Interrupted, // a test under way lost frames, or began unseen: its end stores nothing
    SelfCheck,   // the self-check window is open: frames are the test box's, not a product's
};

// Everything that moves a test on: the operator, the tester's frames, the lines and windows.
enum class RunEvent : std::uint8_t {
    Start,           // 启动, or a scan that starts a test
    StartNotSent,    // "#G" could not be written
    Stop,            // 停止
    NoAnswer,        // no "S" came within the answer time after "#G"
    TesterStarted,   // "S"
    Result,          // a result frame
    TesterEnded,     // "E"
    TesterStopped,   // "P"
    LineLost,        // the tester line's device went
    LineBack,        // it came back and was opened again
    PortsClosed,     // the test-information window closed the ports
    PortsReopened,   // and opened them again
    SelfCheckOpened, // "#A" was sent with the self-check window
    SelfCheckClosed,
};

inline constexpr int kRunStateCount = 7;
inline constexpr int kRunEventCount = 14;

// What the operator is told about a test.
enum class RunNotice : std::uint8_t {
    None,
    Busy,          // a start refused: a test is under way
    NoAnswer,      // the tester did not answer a start
    EndUnseen,     // an "E" of which nothing was seen
    EndIncomplete, // an "E" of a test whose frames were partly missed
    EndMissed,     // an "S" while a test was under way: that test's end never came
    TestAbandoned, // the self-check began while a test was under way
};

// What the run does on one event, in this order: sends, clears, numbers, takes the result, stores,
// tells, and the state it ends in.
struct RunStep {
    enum Action : std::uint16_t {
        SendGo = 1U << 0,
        SendStop = 1U << 1,
        ClearReadings = 1U << 2, // the board loses the last test's readings
        ClearLines = 1U << 3,    // the six result lines go blank
        DateTest = 1U << 4,      // the test takes today's date
        Number = 1U << 5,        // the product number advances, when a new product is due
        Record = 1U << 6,        // the result goes on its line and into the board
        ShowOnly = 1U << 7,      // the result goes on its line; the board keeps what it holds
        Store = 1U << 8,         // the finished test is stored and sent
        AwaitAnswer = 1U << 9,   // the answer time for "S" starts
        CheckLine = 1U << 10,    // the tester line is closed and opened again
    };

    RunState next;
    std::uint16_t actions;
    RunNotice notice;

    bool has(Action action) const { return (actions & action) != 0; }
};

// The run's rules in one place: for every state, what each event does. Pure: it sends, shows and
// stores nothing itself; TestRun carries out the steps it decides. Besides the state it keeps the
// two facts that outlive one test: whether the next test is a new product (its number is due),
// and whether the operator was already told that the test under way refuses a start.
class TestRunTable {
public:
    // The step for `event` in the current state; the state and the facts move on with it.
    RunStep on(RunEvent event);

    RunState state() const { return state_; }
    // A new product is due: the next test that begins takes the next number.
    bool numberDue() const { return numberDue_; }
    void setNumberDue(bool due) { numberDue_ = due; }
    // A test is under way, whoever started it, and no stop was sent to it: exit waits for its
    // end.
    bool busy() const;
    // A test is under way, a stop sent to it or not: a scanned barcode is the next product's.
    bool underway() const;

    // The written table: the step of `event` in `state` before the once-only refinements.
    static RunStep step(RunState state, RunEvent event);

private:
    RunState state_ = RunState::Idle;
    bool numberDue_ = true;
    bool busyTold_ = false;
};
