#pragma once

#include "platform/OrderedJobRunner.h"
#include "transfer/PendingUploads.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

class FtpClient;

// The window thread's hold on the pending queue's worker side: every call of PendingUploads runs
// as a job of the end-of-test worker, in the order posted, and what it gives back reaches the
// window thread while the owner lives. The jobs share the worker side, so it outlives an owner
// that goes first.
class QueueWorker {
public:
    QueueWorker(OrderedJobRunner& worker, FtpClient& client, QObject& owner)
        : worker_(worker), uploads_(std::make_shared<PendingUploads>(client)), owner_(&owner) {}

    // Opens the queue at `path` and waits for it. Raises its errors.
    void open(const QString& path);

    // The job that makes `call` and hands what it gives back to `then` on the window thread.
    template <typename Call, typename Then> OrderedJobRunner::Job job(Call call, Then then) const {
        return [owner = owner_, uploads = uploads_, call = std::move(call),
                then = std::move(then)]() -> OrderedJobRunner::Outcome {
            std::invoke_result_t<Call&, PendingUploads&> result = call(*uploads);
            return [owner, then, result = std::move(result)] {
                if (owner) {
                    then(result);
                }
            };
        };
    }
    template <typename Call, typename Then> void post(const QString& label, Call call, Then then) {
        postJob(label, job(std::move(call), std::move(then)));
    }
    // A call whose end nobody waits for.
    void postQuietly(const QString& label, std::function<void(PendingUploads&)> call);
    void postJob(const QString& label, OrderedJobRunner::Job job);

private:
    OrderedJobRunner& worker_;
    std::shared_ptr<PendingUploads> uploads_;
    QPointer<QObject> owner_;
};
