#pragma once

#include "statistics/StatisticsScope.h"
#include "statistics/YieldFigures.h"

#include <QObject>
#include <QString>
#include <thread>

class AppError;

// One statistics computation at a time, off the window thread, over a read-only connection of
// its own (the autosave writer may go on appending to the same file). Its end is reported on the
// thread that owns the run: finished, failed, or cancelled when cancel() came before the
// figures were shown, even if the computation had just completed.
class StatisticsRun : public QObject {
    Q_OBJECT
public:
    explicit StatisticsRun(QString password, QObject* parent = nullptr);
    // Stops and waits for a computation still running; nothing is reported then.
    ~StatisticsRun() override;

    // Starts over `path`; a run still going is cancelled first.
    void start(const QString& path, const StatisticsScope& scope);
    void cancel();
    bool running() const { return running_; }

signals:
    // 1 to YieldCalculator::kStages.
    void stageDone(int stage);
    void finished(const YieldFigures& figures);
    void failed(const AppError& error);
    void cancelled();

private:
    void deliver(quint64 run, std::optional<YieldFigures> figures);
    void deliverError(quint64 run, const AppError& error);
    bool current(quint64 run) const { return running_ && run == run_; }

    QString password_;
    std::jthread worker_;
    quint64 run_ = 0;
    bool running_ = false;
};
