#pragma once

#include <QStringList>
#include <functional>

class Prompter;

// Runs the start-up's steps so that one failing step does not cost the others: each failure is
// kept, the next step still runs, and the operator is told of all of them in one message.
class StartUpSteps {
public:
    // Runs the step; an AppError it raises is kept for the report. Tells whether it succeeded.
    bool run(const std::function<void()>& step);

    // One "系统信息" warning listing every failure, one a line; nothing when every step succeeded.
    void report(Prompter& prompter) const;

private:
    QStringList failures_;
};
