#pragma once

#include <QStringList>
#include <chrono>

class OrderedJobRunner;
class Prompter;

// The exit's wait for the end-of-test worker: a bounded wait at a time; while work is left the
// operator is told what, and chooses to wait again or to leave without it. Nothing queued is
// dropped without the operator having been shown it.
class ExitWait {
public:
    static constexpr std::chrono::milliseconds kBound{10000};
    // Lines of work named in the message; more are counted only.
    static constexpr int kNamedLines = 10;

    ExitWait(OrderedJobRunner& worker, Prompter& prompter,
             std::chrono::milliseconds bound = kBound);

    // True when every job was done; false when the operator left, and then the jobs not started
    // are dropped (one already running still finishes).
    bool run();

private:
    static QString question(const QStringList& left);

    OrderedJobRunner& worker_;
    Prompter& prompter_;
    std::chrono::milliseconds bound_;
};
