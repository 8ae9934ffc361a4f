#include "tester/TestRunTable.h"

#include <array>

namespace {

using S = RunState;
using N = RunNotice;

constexpr std::uint16_t kGo =
    RunStep::ClearReadings | RunStep::DateTest | RunStep::SendGo | RunStep::AwaitAnswer;
// What "S" does: a new test from nothing measured, numbered when a new product is due.
constexpr std::uint16_t kBegin =
    RunStep::ClearReadings | RunStep::ClearLines | RunStep::DateTest | RunStep::Number;
constexpr std::uint16_t kRecord = RunStep::Record;
constexpr std::uint16_t kStop = RunStep::SendStop;

constexpr RunStep stay(RunState state, RunNotice notice = N::None) {
    return {state, 0, notice};
}

using Row = std::array<RunStep, kRunEventCount>;

// One row per state, one column per event, in the order of RunEvent:
// Start, StartNotSent, Stop, NoAnswer, "S", result, "E", "P", line lost, line back, ports closed,
// ports reopened, self-check opened, self-check closed.
//
// A start is refused while a test is under way rather than held until its "E": a start the
// operator did not see happen would put test voltage on a product that may be in their hands.
// "P" and a stop sent meanwhile let a start through, so a tester that lost its "E" never locks
// the operator out.
constexpr std::array<Row, kRunStateCount> kTable{{
    // Idle
    Row{{{S::Requested, kGo, N::None},            // Start
         stay(S::Idle),                           // StartNotSent
         {S::Idle, kStop, N::None},               // Stop
         stay(S::Idle),                           // NoAnswer
         {S::Running, kBegin, N::None},           // "S"
         {S::Running, kBegin | kRecord, N::None}, // result
         stay(S::Idle, N::EndUnseen),             // "E"
         stay(S::Idle),                           // "P"
         stay(S::Unsure),                         // line lost
         stay(S::Idle),                           // line back
         stay(S::Unsure),                         // ports closed
         stay(S::Idle),                           // ports reopened
         stay(S::SelfCheck),                      // self-check opened
         stay(S::Idle)}},                         // self-check closed
    // Requested: "#G" is out. An "E" with nothing else seen is a test the tester ended at once,
    // stored as begun by the start (every item untested) under a number of its own.
    Row{{stay(S::Requested, N::Busy),                          // Start
         stay(S::Idle),                                        // StartNotSent
         {S::Unsure, kStop, N::None},                          // Stop
         {S::Idle, RunStep::CheckLine, N::NoAnswer},           // NoAnswer
         {S::Running, kBegin, N::None},                        // "S"
         {S::Running, kBegin | kRecord, N::None},              // result
         {S::Idle, RunStep::Number | RunStep::Store, N::None}, // "E"
         stay(S::Idle),                                        // "P"
         stay(S::Unsure),                                      // line lost
         stay(S::Requested),                                   // line back
         stay(S::Unsure),                                      // ports closed
         stay(S::Requested),                                   // ports reopened
         stay(S::SelfCheck),                                   // self-check opened
         stay(S::Requested)}},                                 // self-check closed
    // Running: an "S" before this test's "E" means its end was lost; it is told, never stored.
    Row{{stay(S::Running, N::Busy),            // Start
         stay(S::Running),                     // StartNotSent
         {S::Stopping, kStop, N::None},        // Stop
         stay(S::Running),                     // NoAnswer
         {S::Running, kBegin, N::EndMissed},   // "S"
         {S::Running, kRecord, N::None},       // result
         {S::Idle, RunStep::Store, N::None},   // "E"
         stay(S::Idle),                        // "P"
         stay(S::Interrupted),                 // line lost
         stay(S::Running),                     // line back
         stay(S::Interrupted),                 // ports closed
         stay(S::Running),                     // ports reopened
         stay(S::SelfCheck, N::TestAbandoned), // self-check opened
         stay(S::Running)}},                   // self-check closed
    // Stopping: an "E" that crossed the stop ends a whole test, which is stored; a late result
    // still belongs to it and numbers nothing.
    Row{{{S::Requested, kGo, N::None},       // Start
         stay(S::Stopping),                  // StartNotSent
         {S::Stopping, kStop, N::None},      // Stop
         stay(S::Stopping),                  // NoAnswer
         {S::Running, kBegin, N::None},      // "S"
         {S::Stopping, kRecord, N::None},    // result
         {S::Idle, RunStep::Store, N::None}, // "E"
         stay(S::Idle),                      // "P"
         stay(S::Interrupted),               // line lost
         stay(S::Stopping),                  // line back
         stay(S::Interrupted),               // ports closed
         stay(S::Stopping),                  // ports reopened
         stay(S::SelfCheck),                 // self-check opened
         stay(S::Stopping)}},                // self-check closed
    // Unsure: results without an "S" belong to a test begun unseen; they are shown, not numbered,
    // and the board keeps the last test that could be stored.
    Row{{{S::Requested, kGo, N::None},                 // Start
         stay(S::Unsure),                              // StartNotSent
         {S::Unsure, kStop, N::None},                  // Stop
         stay(S::Unsure),                              // NoAnswer
         {S::Running, kBegin, N::None},                // "S"
         {S::Interrupted, RunStep::ShowOnly, N::None}, // result
         stay(S::Idle, N::EndUnseen),                  // "E"
         stay(S::Idle),                                // "P"
         stay(S::Unsure),                              // line lost
         stay(S::Unsure),                              // line back
         stay(S::Unsure),                              // ports closed
         stay(S::Unsure),                              // ports reopened
         stay(S::SelfCheck),                           // self-check opened
         stay(S::Unsure)}},                            // self-check closed
    // Interrupted: the operator was told of the loss when it happened; the end is told again.
    // Results are shown only: what the board holds is never a test with frames missing after it.
    Row{{stay(S::Interrupted, N::Busy),                // Start
         stay(S::Interrupted),                         // StartNotSent
         {S::Unsure, kStop, N::None},                  // Stop
         stay(S::Interrupted),                         // NoAnswer
         {S::Running, kBegin, N::None},                // "S"
         {S::Interrupted, RunStep::ShowOnly, N::None}, // result
         stay(S::Idle, N::EndIncomplete),              // "E"
         stay(S::Idle),                                // "P"
         stay(S::Interrupted),                         // line lost
         stay(S::Interrupted),                         // line back
         stay(S::Interrupted),                         // ports closed
         stay(S::Interrupted),                         // ports reopened
         stay(S::SelfCheck),                           // self-check opened
         stay(S::Interrupted)}},                       // self-check closed
    // SelfCheck: the lines show the test box; nothing is numbered, stored or kept on the board.
    // Frames still on their way when the window closes are not a product's either.
    Row{{stay(S::SelfCheck, N::Busy),                  // Start
         stay(S::SelfCheck),                           // StartNotSent
         {S::SelfCheck, kStop, N::None},               // Stop
         stay(S::SelfCheck),                           // NoAnswer
         {S::SelfCheck, RunStep::ClearLines, N::None}, // "S"
         {S::SelfCheck, RunStep::ShowOnly, N::None},   // result
         stay(S::SelfCheck),                           // "E"
         stay(S::SelfCheck),                           // "P"
         stay(S::SelfCheck),                           // line lost
         stay(S::SelfCheck),                           // line back
         stay(S::SelfCheck),                           // ports closed
         stay(S::SelfCheck),                           // ports reopened
         stay(S::SelfCheck),                           // self-check opened
         stay(S::Unsure)}},                            // self-check closed
}};

} // namespace

RunStep TestRunTable::step(RunState state, RunEvent event) {
    return kTable.at(static_cast<std::size_t>(state)).at(static_cast<std::size_t>(event));
}

// A number is given only when a new product is due, and a new product is due after any result and
// after any stored test: a test stored without a result must not share its number with the next.
// A refused start is told once per test, however often the operator presses.
RunStep TestRunTable::on(RunEvent event) {
    RunStep next = step(state_, event);
    // A test cut short before any result has nothing to lose: it is the same product tried again.
    if (next.notice == RunNotice::EndMissed && !numberDue_) {
        next.notice = RunNotice::None;
    }
    if (next.has(RunStep::Number)) {
        if (numberDue_) {
            numberDue_ = false;
        } else {
            next.actions &= static_cast<std::uint16_t>(~RunStep::Number);
        }
    }
    if (next.has(RunStep::Record) || next.has(RunStep::Store)) {
        numberDue_ = true;
    }
    if (next.notice == RunNotice::Busy) {
        if (busyTold_) {
            next.notice = RunNotice::None;
        }
        busyTold_ = true;
    }
    if (next.next != state_ || next.has(RunStep::ClearReadings)) {
        busyTold_ = false;
        state_ = next.next;
    }
    return next;
}

bool TestRunTable::busy() const {
    switch (state_) {
    case RunState::Requested:
    case RunState::Running:
    case RunState::Interrupted:
        return true;
    // A stop was sent: a tester that never answers it must not keep the program from ending.
    case RunState::Stopping:
    case RunState::Idle:
    case RunState::Unsure:
    case RunState::SelfCheck:
        break;
    }
    return false;
}

bool TestRunTable::underway() const {
    return busy() || state_ == RunState::Stopping;
}
