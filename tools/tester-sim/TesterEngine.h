#pragma once

#include "CommandParser.h"
#include "FailurePlan.h"
#include "SimGroup.h"
#include "TestSequence.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

// The simulated instrument without its line: takes the PC's bytes, keeps the group, and hands out
// the frames it sends when they fall due. Time is passed in, so a test can drive it to the
// millisecond; every byte in and out is written to the transcript as a hex line.
class TesterEngine {
public:
    using Millis = std::chrono::milliseconds;
    // Receives one line per command or frame ("< ..." received, "> ..." sent) and notes ("# ...").
    using Transcript = std::function<void(const std::string&)>;

    // The PC frames a read once its buffer stopped growing for one 20 ms tick, so frames must be
    // further apart than two ticks.
    static constexpr Millis kFrameGap{50};

    enum class Mode { Idle, Testing, SelfCheckReady, SelfChecking };

    struct Settings {
        SimGroup group = SimGroup::builtInDefault();
        FailurePlan failures;
        // Simulated seconds per real second.
        double speed = 1.0;
        // Starts a test as if at the tester's own front panel this often; none when unset.
        std::optional<Millis> autoStartEvery;
    };

    TesterEngine(Settings settings, Transcript transcript, Millis now);

    void receive(const QByteArray& bytes);
    // The start key on the tester itself: runs a test without any "#G" (ignored unless idle).
    void startAtFrontPanel();

    // When takeDueFrame() next has something to do; none while there is nothing to wait for.
    std::optional<Millis> nextWake() const;
    // Makes any front-panel start that is due, then gives the next frame whose time has come
    // (at most one per call, so that frames stay kFrameGap apart).
    std::optional<QByteArray> takeDueFrame(Millis now);

    Mode mode() const { return mode_; }
    const SimGroup& group() const { return settings_.group; }

private:
    Millis secondLength() const;
    void handle(const TesterCommand& command);
    void start();
    void stop();
    void enterSelfCheck();
    void beginSelfCheck();
    void replaceGroup(const QByteArray& frame);
    std::optional<Millis> frameDue() const;
    void note(const std::string& text);

    Settings settings_;
    Transcript transcript_;
    CommandParser parser_;
    TestSequence::Frames pending_;
    Mode mode_ = Mode::Idle;
    Millis lastSent_;
    std::optional<Millis> nextAutoStart_;
};
