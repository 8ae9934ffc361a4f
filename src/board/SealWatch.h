#pragma once

#include "central/CentralSealCheck.h"
#include "central/CentralSettings.h"

#include <QJsonObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

class PgConnection;

// Checks the stations' seal chains on the central database for the floor's tiles, on a thread
// and a connection of its own so that no request waits for it. Each round goes on with every
// chain from the seal it checked last, so a round over a hundred stations reads only what they
// sent since; now and then a round checks every chain from its start again, since a record
// changed after it was checked would otherwise never show.
class SealWatch {
public:
    struct Timing {
        std::chrono::milliseconds every{10000};
        std::chrono::seconds wholeEvery{600};
    };

    SealWatch(CentralSettings settings, Timing timing);
    ~SealWatch();
    SealWatch(const SealWatch&) = delete;
    SealWatch& operator=(const SealWatch&) = delete;

    void start();
    void stop();

    // One round on the calling thread; `whole` checks every chain from its start. Raises PgError.
    void checkOnce(PgConnection& connection, bool whole);
    // From any thread: per station with a sealed chain, {"text": what its tile shows, "intact"}.
    // A station without one is not named; its tile shows "无校验".
    QJsonObject marks() const;
    // "校验完整", or "校验失败：N 条" naming the records changed, missing, forked or unsigned
    // (a head whose signature fails counts one).
    static QString markOf(const std::vector<const CentralSealCheck::Chain*>& chains);

private:
    void run();

    CentralSettings settings_;
    Timing timing_;
    // Used by the watch's thread alone.
    std::map<std::pair<QString, QString>, CentralSealCheck::Chain> chains_;
    mutable std::mutex marksMutex_;
    QJsonObject marks_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
