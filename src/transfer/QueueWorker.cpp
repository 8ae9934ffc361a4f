/*
 * Runs PendingUploads calls as ordered jobs on the worker. open is the one call that blocks; the
 * others post a job and return at once.
 */
#include "transfer/QueueWorker.h"

#include "common/AppError.h"

#include <optional>

void QueueWorker::open(const QString& path) {
    // An AppError raised on the worker is caught there and carried back through the job's outcome
    // into this shared slot. It is rethrown here after a wait with no deadline.
    const auto failure = std::make_shared<std::optional<AppError>>();
    worker_.post(QStringLiteral("打开待发送数据库"),
                 [uploads = uploads_, path, failure]() -> OrderedJobRunner::Outcome {
                     std::optional<AppError> error;
                     try {
                         uploads->open(path);
                     } catch (const AppError& raised) {
                         error = raised;
                     }
                     return [failure, error] { *failure = error; };
                 });
    worker_.waitForIdle(QDeadlineTimer(QDeadlineTimer::Forever));
    if (*failure) {
        throw **failure;
    }
}

void QueueWorker::postQuietly(const QString& label, std::function<void(PendingUploads&)> call) {
    postJob(label, [uploads = uploads_, call = std::move(call)]() -> OrderedJobRunner::Outcome {
        call(*uploads);
        // An empty outcome: nothing is handed back to the window thread.
        return {};
    });
}

void QueueWorker::postJob(const QString& label, OrderedJobRunner::Job job) {
    worker_.post(label, std::move(job));
}
