#pragma once

#include <QString>
#include <functional>

// The course of one self-check without its window: a wait before the check may be started, then
// ticks that mirror the main window's first result lines until the check has run its time, then
// the tester is told to leave self-check mode. However the run ends, that is told exactly once.
class SelfCheckRun {
public:
    static constexpr int kReadyDelayMs = 1200;
    static constexpr int kTickMs = 200;
    static constexpr int kTicks = 120;
    static constexpr int kMirroredLines = 3;

    enum class Phase { Waiting, Ready, Running, Finished };
    enum class Step { None, EnableStart, Mirror, Finish };
    using Send = std::function<void(const QString& command)>;

    explicit SelfCheckRun(Send send);

    // The window's timer fired.
    Step tick();
    // "开始": the tester begins the check; a further press begins it again and the count goes on.
    void start();
    // "取消", the last tick, or the window closing any other way: the tester leaves self-check
    // mode. Only the first call sends.
    void finish();

    Phase phase() const { return phase_; }
    int ticks() const { return ticks_; }
    bool startEnabled() const { return phase_ == Phase::Ready || phase_ == Phase::Running; }
    // A running check runs its time; only the window's close box still ends it.
    bool cancelEnabled() const { return phase_ == Phase::Waiting || phase_ == Phase::Ready; }

private:
    Send send_;
    Phase phase_ = Phase::Waiting;
    int ticks_ = 0;
};
