/*
 * Hands out at most size connections to the central database. borrow takes an idle one or, while
 * fewer than size are out, makes a new one outside the lock; giveBack keeps a returned connection
 * or, if it is null or broken, just frees its place. with() pairs the two, so the place is freed
 * whether the work succeeds or throws.
 */
#include "board/ConnectionPool.h"

#include "central/PgConnection.h"

ConnectionPool::ConnectionPool(CentralSettings settings, int size)
    : settings_(std::move(settings)), size_(size) {}

ConnectionPool::~ConnectionPool() = default;

std::unique_ptr<PgConnection> ConnectionPool::borrow() {
    {
        std::unique_lock lock(mutex_);
        returned_.wait(lock, [this] { return !idle_.empty() || lent_ < size_; });
        // Counted before connecting, so threads making connections at the same time cannot
        // together exceed size.
        ++lent_;
        if (!idle_.empty()) {
            std::unique_ptr<PgConnection> connection = std::move(idle_.back());
            idle_.pop_back();
            return connection;
        }
    }
    try {
        return std::make_unique<PgConnection>(settings_);
    } catch (...) {
        // Frees the place taken above and wakes a waiter, since no connection came of it.
        giveBack(nullptr);
        throw;
    }
}

void ConnectionPool::giveBack(std::unique_ptr<PgConnection> connection) {
    {
        const std::lock_guard lock(mutex_);
        --lent_;
        if (connection && !connection->isBroken()) {
            idle_.push_back(std::move(connection));
        }
    }
    returned_.notify_one();
}

void ConnectionPool::with(const std::function<void(PgConnection&)>& work) {
    std::unique_ptr<PgConnection> connection = borrow();
    try {
        work(*connection);
    } catch (...) {
        // After a failure the connection may sit in an aborted state; a fresh one is cheaper
        // than finding out.
        giveBack(nullptr);
        throw;
    }
    giveBack(std::move(connection));
}
