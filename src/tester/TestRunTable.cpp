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
// operator did not see happen would put high voltage on a product that may be in their hands.
// "P" and a stop sent meanwhile let a start through, so a tester that lost its "E" never locks
// the operator out.
constexpr std::array<Row, kRunStateCount> kTable{{
    // Idle
    Row{{{S::Requested, kGo, N::None},
         stay(S::Idle),
         {S::Idle, kStop, N::None},
         stay(S::Idle),
         {S::Running, kBegin, N::None},
         {S::Running, kBegin | kRecord, N::None},
         stay(S::Idle, N::EndUnseen),
         stay(S::Idle),
         stay(S::Unsure),
         stay(S::Idle),
         stay(S::Unsure),
         stay(S::Idle),
         stay(S::SelfCheck),
         stay(S::Idle)}},
    // Requested: "#G" is out. An "E" with nothing else seen is a test the tester ended at once,
    // stored as begun by the start (every item untested) under a number of its own.
    Row{{stay(S::Requested, N::Busy),
         stay(S::Idle),
         {S::Unsure, kStop, N::None},
         {S::Idle, RunStep::CheckLine, N::NoAnswer},
         {S::Running, kBegin, N::None},
         {S::Running, kBegin | kRecord, N::None},
         {S::Idle, RunStep::Number | RunStep::Store, N::None},
         stay(S::Idle),
         stay(S::Unsure),
         stay(S::Requested),
         stay(S::Unsure),
         stay(S::Requested),
         stay(S::SelfCheck),
         stay(S::Requested)}},
    // Running: an "S" before this test's "E" means its end was lost; it is told, never stored.
    Row{{stay(S::Running, N::Busy),
         stay(S::Running),
         {S::Stopping, kStop, N::None},
         stay(S::Running),
         {S::Running, kBegin, N::EndMissed},
         {S::Running, kRecord, N::None},
         {S::Idle, RunStep::Store, N::None},
         stay(S::Idle),
         stay(S::Interrupted),
         stay(S::Running),
         stay(S::Interrupted),
         stay(S::Running),
         stay(S::SelfCheck, N::TestAbandoned),
         stay(S::Running)}},
    // Stopping: an "E" that crossed the stop ends a whole test, which is stored; a late result
    // still belongs to it and numbers nothing.
    Row{{{S::Requested, kGo, N::None},
         stay(S::Stopping),
         {S::Stopping, kStop, N::None},
         stay(S::Stopping),
         {S::Running, kBegin, N::None},
         {S::Stopping, kRecord, N::None},
         {S::Idle, RunStep::Store, N::None},
         stay(S::Idle),
         stay(S::Interrupted),
         stay(S::Stopping),
         stay(S::Interrupted),
         stay(S::Stopping),
         stay(S::SelfCheck),
         stay(S::Stopping)}},
    // Unsure: results without an "S" belong to a test begun unseen; they are shown, not numbered,
    // and the board keeps the last test that could be stored.
    Row{{{S::Requested, kGo, N::None},
         stay(S::Unsure),
         {S::Unsure, kStop, N::None},
         stay(S::Unsure),
         {S::Running, kBegin, N::None},
         {S::Interrupted, RunStep::ShowOnly, N::None},
         stay(S::Idle, N::EndUnseen),
         stay(S::Idle),
         stay(S::Unsure),
         stay(S::Unsure),
         stay(S::Unsure),
         stay(S::Unsure),
         stay(S::SelfCheck),
         stay(S::Unsure)}},
    // Interrupted: the operator was told of the loss when it happened; the end is told again.
    // Results are shown only: what the board holds is never a test with frames missing after it.
    Row{{stay(S::Interrupted, N::Busy),
         stay(S::Interrupted),
         {S::Unsure, kStop, N::None},
         stay(S::Interrupted),
         {S::Running, kBegin, N::None},
         {S::Interrupted, RunStep::ShowOnly, N::None},
         stay(S::Idle, N::EndIncomplete),
         stay(S::Idle),
         stay(S::Interrupted),
         stay(S::Interrupted),
         stay(S::Interrupted),
         stay(S::Interrupted),
         stay(S::SelfCheck),
         stay(S::Interrupted)}},
    // SelfCheck: the lines show the test box; nothing is numbered, stored or kept on the board.
    // Frames still on their way when the window closes are not a product's either.
    Row{{stay(S::SelfCheck, N::Busy),
         stay(S::SelfCheck),
         {S::SelfCheck, kStop, N::None},
         stay(S::SelfCheck),
         {S::SelfCheck, RunStep::ClearLines, N::None},
         {S::SelfCheck, RunStep::ShowOnly, N::None},
         stay(S::SelfCheck),
         stay(S::SelfCheck),
         stay(S::SelfCheck),
         stay(S::SelfCheck),
         stay(S::SelfCheck),
         stay(S::SelfCheck),
         stay(S::SelfCheck),
         stay(S::Unsure)}},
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
