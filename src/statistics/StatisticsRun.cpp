/*
 * Runs YieldCalculator::compute on a std::jthread and posts each progress step and the result back
 * to this object's thread with queued invokeMethod calls. Each start increments run_, and the
 * posted lambdas check current(run). Anything posted by an earlier or cancelled run is therefore
 * dropped.
 */
#include "statistics/StatisticsRun.h"

#include "common/AppError.h"
#include "platform/Database.h"
#include "statistics/YieldCalculator.h"

#include <QMetaObject>

StatisticsRun::StatisticsRun(QString password, QObject* parent)
    : QObject(parent), password_(std::move(password)) {}

StatisticsRun::~StatisticsRun() {
    worker_.request_stop();
    if (worker_.joinable()) {
        worker_.join();
    }
}

void StatisticsRun::start(const QString& path, const StatisticsScope& scope) {
    // A run still going is reported as cancelled before the new one begins.
    cancel();
    // Stop is asked again because cancel returns early once a run has delivered. The old thread is
    // joined before worker_ is reassigned.
    worker_.request_stop();
    if (worker_.joinable()) {
        worker_.join();
    }
    // The new number makes everything still queued from the old worker fail current(run).
    const quint64 run = ++run_;
    running_ = true;
    // The path, scope and password are copied into the lambda, so the worker reads no member but
    // run_'s snapshot.
    worker_ = std::jthread([this, run, path, scope, password = password_](std::stop_token stop) {
        try {
            Database database;
            database.open(path, password, Database::Access::ReadOnly);
            // compute returns nothing when stop was requested; deliver then emits nothing, since
            // cancel has already emitted cancelled.
            std::optional<YieldFigures> figures =
                YieldCalculator::compute(database, scope, stop, [this, run](int stage) {
                    QMetaObject::invokeMethod(
                        this,
                        [this, run, stage] {
                            if (current(run)) {
                                emit stageDone(stage);
                            }
                        },
                        Qt::QueuedConnection);
                });
            QMetaObject::invokeMethod(
                this, [this, run, figures = std::move(figures)] { deliver(run, figures); },
                Qt::QueuedConnection);
        } catch (const AppError& error) {
            QMetaObject::invokeMethod(
                this, [this, run, error] { deliverError(run, error); }, Qt::QueuedConnection);
        }
    });
}

void StatisticsRun::cancel() {
    if (!running_) {
        return;
    }
    // Clearing running_ makes current() false for any result already queued. So a computation that
    // had just completed still ends as cancelled.
    running_ = false;
    worker_.request_stop();
    emit cancelled();
}

void StatisticsRun::deliver(quint64 run, std::optional<YieldFigures> figures) {
    if (!current(run) || !figures) {
        return;
    }
    running_ = false;
    emit finished(*figures);
}

void StatisticsRun::deliverError(quint64 run, const AppError& error) {
    if (!current(run)) {
        return;
    }
    running_ = false;
    emit failed(error);
}
