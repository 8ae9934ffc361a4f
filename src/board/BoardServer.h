#pragma once

#include "board/BoardConfig.h"
#include "board/BoardLogin.h"

#include <QJsonObject>
#include <atomic>
#include <functional>
#include <memory>

class ConnectionPool;
class PgConnection;
class EventHub;
namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

// The board's web side (cpp-httplib; the README's "Quality board" says why): the page and its
// script, the JSON of the views, the CSV of a shift or a day, and the live stream of server-sent
// events. Requests run on a pool of threads, one per open live page and a few more; a page's
// stream waits only on its own browser, with a write timeout, so a slow or dead browser never
// holds up another. Requests are bounded (header and URI 8 KiB, no bodies), answers too (rows).
class BoardServer {
public:
    BoardServer(const BoardConfig& config, ConnectionPool& pool, EventHub& hub);
    ~BoardServer();
    BoardServer(const BoardServer&) = delete;
    BoardServer& operator=(const BoardServer&) = delete;

    // Binds the configured address; the port bound (port 0 in the config picks a free one), or
    // -1 when it cannot.
    int bind();
    // Serves until stop() is called from another thread.
    void serve();
    void stop();

private:
    void routes();
    void answerFromDatabase(httplib::Response& response,
                            const std::function<QJsonObject(PgConnection&)>& read);

    const BoardConfig& config_;
    ConnectionPool& pool_;
    EventHub& hub_;
    BoardLogin login_;
    std::unique_ptr<httplib::Server> server_;
    std::atomic<int> pages_{0};
};
