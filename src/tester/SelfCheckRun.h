#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

// The course of one self-check without its window: a wait before the check may be started, then
// ticks that mirror the main window's first result lines until the check has run its time, then
// the tester is told to leave self-check mode. However the run ends, that is told exactly once.
// Time is read from a clock, so that the course follows the time that has passed, not how often
// (or how late) a timer happened to fire; the window asks it when to look again.
class SelfCheckRun {
public:
    static constexpr int kReadyDelayMs = 1200;
    static constexpr int kTickMs = 200;
    static constexpr int kTicks = 120;
    static constexpr int kMirroredLines = 3;

    enum class Phase { Waiting, Ready, Running, Finished };
    enum class Step { None, EnableStart, Mirror, Finish };
    using Send = std::function<void(const QString& command)>;
    // Milliseconds on a clock that never goes back.
    using Clock = std::function<qint64()>;
    static qint64 steadyClock();

    explicit SelfCheckRun(Send send, Clock now = &SelfCheckRun::steadyClock);

    // The window's timer fired: what is due by now. Ticks missed by a late timer are counted, so
    // the check ends kTicks periods after its start whatever the timer did.
    Step tick();
    // "开始": the tester begins the check; a further press begins it again, the next tick is a
    // whole period later, and the count goes on.
    void start();
    // "取消", the last tick, or the window closing any other way: the tester leaves self-check
    // mode. Only the first call sends.
    void finish();
    // How long until tick() has something to do; -1 when nothing more is due (ready and not
    // started, or finished).
    qint64 msUntilDue() const;

    Phase phase() const { return phase_; }
    int ticks() const { return ticks_; }
    bool startEnabled() const { return phase_ == Phase::Ready || phase_ == Phase::Running; }
    // A running check runs its time; only the window's close box still ends it.
    bool cancelEnabled() const { return phase_ == Phase::Waiting || phase_ == Phase::Ready; }

private:
    Send send_;
    Clock now_;
    Phase phase_ = Phase::Waiting;
    int ticks_ = 0;
    qint64 dueAt_ = 0;
};
