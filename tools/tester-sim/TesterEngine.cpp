/*
 * Runs the simulated tester as a state machine over Mode. Parsed commands move it between idle,
 * testing and the two self-check states, and starting a test or a self-check appends a
 * TestSequence's frames to the pending queue. takeDueFrame hands those frames out one per call, no
 * sooner than kFrameGap and the frame's own delay after the previous send. When the queue empties,
 * takeDueFrame sets the mode back to idle, or back to self-check ready. The same call also makes
 * any front-panel start that has fallen due, and every command, sent frame and note goes to the
 * transcript.
 */
#include "TesterEngine.h"

#include "HexLine.h"
#include "TesterFrames.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {
constexpr double kMillisPerSecond = 1000.0;
}

TesterEngine::TesterEngine(Settings settings, Transcript transcript, Millis now)
    : settings_(std::move(settings)), transcript_(std::move(transcript)),
      lastSent_(now - kFrameGap) {
    if (settings_.autoStartEvery) {
        nextAutoStart_ = now + *settings_.autoStartEvery;
    }
}

TesterEngine::Millis TesterEngine::secondLength() const {
    // Example: speed 2 gives round(1000 / 2) = 500 ms per simulated second; speed 4000 rounds to 0
    // and is raised to 1 ms.
    const double length = std::round(kMillisPerSecond / settings_.speed);
    return Millis(std::max<long long>(1, static_cast<long long>(length)));
}

void TesterEngine::receive(const QByteArray& bytes) {
    for (const TesterCommand& command : parser_.feed(bytes)) {
        // Logged before handling, so the transcript shows the command ahead of any note its
        // handling writes.
        transcript_(HexLine::format('<', command.bytes));
        handle(command);
    }
}

void TesterEngine::handle(const TesterCommand& command) {
    switch (command.type) {
    case TesterCommand::Type::Start:
        start();
        break;
    case TesterCommand::Type::Stop:
        stop();
        break;
    case TesterCommand::Type::SelfCheckMode:
        enterSelfCheck();
        break;
    case TesterCommand::Type::SelfCheckBegin:
        beginSelfCheck();
        break;
    case TesterCommand::Type::Download:
        // The group comes with the parameter frame that follows.
        break;
    case TesterCommand::Type::ParameterFrame:
        replaceGroup(command.bytes);
        break;
    case TesterCommand::Type::Noise:
        note("ignored " + std::to_string(command.bytes.size()) + " byte(s) that are no command");
        break;
    }
}

void TesterEngine::startAtFrontPanel() {
    note("start key on the tester");
    start();
}

void TesterEngine::start() {
    if (mode_ != Mode::Idle) {
        note("start ignored: the tester is busy");
        return;
    }
    auto frames = TestSequence::forTest(settings_.group, settings_.failures, secondLength());
    // Appended after anything still queued, such as the "P" that a stop leaves behind while the
    // mode is already idle.
    std::move(frames.begin(), frames.end(), std::back_inserter(pending_));
    mode_ = Mode::Testing;
}

void TesterEngine::stop() {
    switch (mode_) {
    case Mode::Idle:
        note("stop while idle");
        return;
    case Mode::Testing:
        pending_.clear();
        // The stop event replaces every queued frame, so it is the next frame sent; the mode is
        // already idle once it is queued.
        pending_.push_back({TesterFrames::event('P'), {}});
        note("test stopped");
        break;
    case Mode::SelfCheckReady:
    case Mode::SelfChecking:
        // Leaving self-check drops the queued frames and sends no event frame.
        pending_.clear();
        note("self-check mode left");
        break;
    }
    mode_ = Mode::Idle;
}

void TesterEngine::enterSelfCheck() {
    if (mode_ != Mode::Idle) {
        note("self-check mode ignored: the tester is busy");
        return;
    }
    mode_ = Mode::SelfCheckReady;
    note("self-check mode");
}

void TesterEngine::beginSelfCheck() {
    if (mode_ != Mode::SelfCheckReady) {
        note("self-check start ignored: not in self-check mode or already checking");
        return;
    }
    auto frames = TestSequence::forSelfCheck(settings_.failures, secondLength());
    std::move(frames.begin(), frames.end(), std::back_inserter(pending_));
    mode_ = Mode::SelfChecking;
}

void TesterEngine::replaceGroup(const QByteArray& frame) {
    try {
        // An unusable frame throws and leaves the old group in place; a new group applies only to
        // tests started afterwards, not to frames already queued.
        settings_.group = SimGroup::fromFrame(frame);
        note("group replaced");
    } catch (const std::invalid_argument& error) {
        note(std::string("group kept: ") + error.what());
    }
}

std::optional<TesterEngine::Millis> TesterEngine::frameDue() const {
    if (pending_.empty()) {
        return std::nullopt;
    }
    // The front frame's delay counts from the last send and is never less than kFrameGap. Example:
    // after a send at 5000 ms, a delay of 1000 ms falls due at 6000 ms, while an event with delay
    // 0 falls due at 5050 ms.
    return lastSent_ + std::max(kFrameGap, pending_.front().delay);
}

std::optional<TesterEngine::Millis> TesterEngine::nextWake() const {
    const auto due = frameDue();
    if (!due) {
        return nextAutoStart_;
    }
    if (!nextAutoStart_) {
        return due;
    }
    // With both pending, the earlier of the two wakes the caller.
    return std::min(*due, *nextAutoStart_);
}

std::optional<QByteArray> TesterEngine::takeDueFrame(Millis now) {
    // nextAutoStart_ is only ever set when autoStartEvery is. The next start counts from now
    // rather than from the missed time, so a late call does not make starts pile up.
    if (nextAutoStart_ && now >= *nextAutoStart_) {
        // A start that falls while the tester is busy is dropped, not queued.
        nextAutoStart_ = now + *settings_.autoStartEvery;
        if (mode_ == Mode::Idle) {
            startAtFrontPanel();
        }
    }
    const auto due = frameDue();
    if (!due || now < *due) {
        return std::nullopt;
    }
    // Only one frame per call; the caller keeps calling until nothing is due.
    QByteArray frame = std::move(pending_.front().bytes);
    pending_.pop_front();
    lastSent_ = now;
    transcript_(HexLine::format('>', frame));
    if (pending_.empty()) {
        // After a self-check run the tester stays in self-check mode, ready for another begin;
        // after a test it goes idle.
        mode_ = mode_ == Mode::SelfChecking ? Mode::SelfCheckReady : Mode::Idle;
    }
    return frame;
}

void TesterEngine::note(const std::string& text) {
    transcript_("# " + text);
}
