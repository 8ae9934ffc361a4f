/*
 * Runs the drain loop on a std::thread of its own. run builds the Outbox and the drain, takes one
 * batch a pass, forwards what the drain has to tell as signals, and chooses how long to wait
 * before the next pass. mutex_ guards woken_ and stop_, which wake and requestStop set and
 * changed_ carries to waitUntil. keyChangeConfirmed_ and ended_ are atomics read without the lock.
 * The drain's connection gets stopping() as its interruption, so a stop request also ends a wait
 * for the server.
 */
#include "central/OutboxSender.h"

#include "central/Outbox.h"
#include "central/OutboxDrain.h"
#include "central/StationHeartbeat.h"
#include "common/AppError.h"
#include "platform/StationKey.h"

#include <memory>

namespace {
// An idle sender looks at the outbox now and then even without being woken.
constexpr std::chrono::seconds kIdleLook{30};
} // namespace

OutboxSender::OutboxSender(CentralSettings settings, Place place, Backoff backoff,
                           PgTimeouts timeouts, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), place_(std::move(place)), backoff_(backoff),
      timeouts_(timeouts) {}

// requestStop comes first so that a thread waiting on changed_ or on the server returns, and the
// join does not wait out an idle look or a back-off.
OutboxSender::~OutboxSender() {
    requestStop();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void OutboxSender::start() {
    thread_ = std::thread([this] {
        run();
        // Set only after run has returned, so hasEnded is true only once the thread does no more
        // work.
        ended_ = true;
    });
}

void OutboxSender::requestStop() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
}

void OutboxSender::wake() {
    {
        const std::lock_guard lock(mutex_);
        woken_ = true;
    }
    changed_.notify_all();
}

void OutboxSender::confirmKeyChange() {
    // The flag is set before the wake, so the thread that is woken already sees it.
    keyChangeConfirmed_ = true;
    wake();
}

// Raises AppError when the outbox's columns or the station key cannot be had.
std::unique_ptr<OutboxDrain> OutboxSender::makeDrain(Outbox& outbox) {
    auto drain = std::make_unique<OutboxDrain>(settings_, outbox, OutboxDrain::kBatchRows,
                                               timeouts_, [this] { return stopping(); });
    // An empty path gives the drain no key, and it then registers none.
    if (!stationKeyPath_.isEmpty()) {
        drain->setStationKey(StationKey(stationKeyPath_).publicKey());
    }
    return drain;
}

void OutboxSender::tellDrain(OutboxDrain& drain) {
    for (const QString& description : drain.takeSetAside()) {
        emit recordSetAside(description);
    }
    if (const std::optional<QString> question = drain.takeKeyDiffers()) {
        emit stationKeyDiffers(*question);
    }
    emit statusChanged(drain.status());
}

bool OutboxSender::stopping() {
    const std::lock_guard lock(mutex_);
    return stop_;
}

bool OutboxSender::waitUntil(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    // The predicate makes a wake or stop that came before this call return at once. Clearing
    // woken_ makes each wake end at most one wait early.
    changed_.wait_until(lock, deadline, [this] { return woken_ || stop_; });
    woken_ = false;
    return !stop_;
}

void OutboxSender::run() {
    using Clock = std::chrono::steady_clock;
    std::chrono::milliseconds delay = backoff_.first;
    std::unique_ptr<Outbox> outbox;
    std::unique_ptr<OutboxDrain> drain;
    while (!stopping()) {
        if (!drain) {
            try {
                outbox = std::make_unique<Outbox>(place_.outboxPath, place_.templatePath,
                                                  place_.password);
                drain = makeDrain(*outbox);
            } catch (const AppError& error) {
                // When the outbox or the drain cannot be made, the retry waits the longest
                // back-off rather than the growing delay, and reports no connection with the
                // error.
                emit statusChanged({false, 0, error.description(), 0, QString()});
                waitUntil(Clock::now() + backoff_.longest);
                continue;
            }
        }
        // exchange takes each confirmation exactly once, so it reaches the drain on the very next
        // pass.
        if (keyChangeConfirmed_.exchange(false)) {
            drain->confirmKeyChange();
        }
        const OutboxDrain::Step step = drain->sendBatch();
        tellDrain(*drain);
        if (heartbeat_) {
            heartbeat_->beatIfDue(drain->status().waiting);
        }
        if (step == OutboxDrain::Step::Sent) {
            delay = backoff_.first;
        } else if (step == OutboxDrain::Step::Empty) {
            delay = backoff_.first;
            // With nothing to send, the wait is 30 s, or shorter when the heartbeat is due sooner,
            // so the heartbeat goes out on time; a wake ends the wait early.
            waitUntil(heartbeat_ ? std::min(Clock::now() + kIdleLook, heartbeat_->nextDue())
                                 : Clock::now() + kIdleLook);
        } else {
            // Records stored during the back-off are counted, not sent, until it has passed; the
            // operator's confirmation of the station key ends it at once.
            const Clock::time_point retry = Clock::now() + delay;
            // Each wake during the back-off refreshes the counts and the status, then waits again
            // toward the same retry time; a stop, or a key confirmation, leaves the loop at once.
            while (Clock::now() < retry && waitUntil(retry) && !keyChangeConfirmed_) {
                drain->refreshWaiting();
                emit statusChanged(drain->status());
            }
            // With the default back-off the delays after successive failures are 1, 2, 4, 8, 16
            // and 32 s, then 60 s from then on; a Sent or Empty step resets the delay to the first
            // value.
            delay = std::min(delay * 2, backoff_.longest);
        }
    }
}
