#pragma once

#include "central/CentralSettings.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class PgConnection;

// A few connections to the central database shared by the request threads: a request borrows one
// for its statements and gives it back; a broken one is dropped and made again on the next
// borrow. At most `size` exist, so a burst of requests waits instead of swamping the server.
class ConnectionPool {
public:
    ConnectionPool(CentralSettings settings, int size);
    ~ConnectionPool();

    // Runs `work` with a connection. Raises PgError (from connecting or from `work`).
    void with(const std::function<void(PgConnection&)>& work);

private:
    std::unique_ptr<PgConnection> borrow();
    void giveBack(std::unique_ptr<PgConnection> connection);

    CentralSettings settings_;
    int size_;
    std::mutex mutex_;
    std::condition_variable returned_;
    std::vector<std::unique_ptr<PgConnection>> idle_;
    int lent_ = 0;
};
