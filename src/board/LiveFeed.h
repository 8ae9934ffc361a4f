#pragma once

#include "central/CentralSettings.h"

#include <QDate>
#include <QJsonObject>
#include <atomic>
#include <functional>
#include <thread>

class EventHub;

// The board's one listening connection: LISTENs for "record_stored" (data/central.sql raises it
// for each committed record), reads the new tests and their stations' tiles in one go, and
// publishes them to the pages; between notifications it reads the heartbeats every
// `statusEvery` and publishes them as the status, with the stations' seal marks. After a lost
// connection it connects again and tells the pages to load their views afresh, as notifications may
// have been missed meanwhile.
class LiveFeed {
public:
    LiveFeed(CentralSettings settings, EventHub& hub, std::chrono::milliseconds statusEvery,
             int silentAfterSeconds);
    ~LiveFeed();
    LiveFeed(const LiveFeed&) = delete;
    LiveFeed& operator=(const LiveFeed&) = delete;

    // Before start(): the seal marks of the stations, sent with every status.
    void setSealMarks(std::function<QJsonObject()> marks) { sealMarks_ = std::move(marks); }
    void start();
    void stop();

    // Today as the board counts it (the board's local date).
    static QDate today();

private:
    void run();
    bool listenOnce();

    CentralSettings settings_;
    EventHub& hub_;
    std::chrono::milliseconds statusEvery_;
    int silentAfter_;
    std::function<QJsonObject()> sealMarks_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
