/*
 * Runs a background thread that keeps two central-database connections: one listens for
 * record_stored, whose payloads are record ids, and the other runs the queries. The ids gathered
 * in each short wait become "tests" events, with the affected stations' tiles, published to the
 * EventHub. On a timer, the heartbeats and seal marks go to the hub as the status. When a
 * connection fails, run() waits two seconds, reconnects and publishes a "resync" event first;
 * stop() sets a flag that the loops look at between queries and then joins the thread.
 */
#include "board/LiveFeed.h"

#include "board/BoardQueries.h"
#include "board/EventHub.h"
#include "central/PgConnection.h"
#include "central/PgError.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <cstdio>
#include <vector>

namespace {

// Most ids per testsById call: a burst of 2500 ids gives batches of 1000, 1000 and 500, each
// published as its own event.
constexpr int kMostIdsAtOnce = 1000;
constexpr std::chrono::seconds kReconnectWait{2};

std::string jsonOf(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

} // namespace

LiveFeed::LiveFeed(CentralSettings settings, EventHub& hub, std::chrono::milliseconds statusEvery,
                   int silentAfterSeconds)
    : settings_(std::move(settings)), hub_(hub), statusEvery_(statusEvery),
      silentAfter_(silentAfterSeconds) {}

LiveFeed::~LiveFeed() {
    stop();
}

void LiveFeed::start() {
    thread_ = std::thread([this] { run(); });
}

void LiveFeed::stop() {
    // Set before joining so that run() and listenOnce() leave their loops; the destructor's second
    // call finds the thread no longer joinable and returns.
    stop_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
}

QDate LiveFeed::today() {
    return QDate::currentDate();
}

void LiveFeed::run() {
    bool first = true;
    // The first connection publishes no resync; each later pass follows a lost connection.
    while (!stop_) {
        if (!first) {
            // The pages missed what came while the connection was down.
            hub_.publish(jsonOf({{QStringLiteral("type"), QStringLiteral("resync")}}));
        }
        first = false;
        // listenOnce returns true only once stop_ is set, so false here means the connection
        // failed. The 2 s wait is slept in 100 ms steps so stop() is not held up.
        if (!listenOnce() && !stop_) {
            const auto until = std::chrono::steady_clock::now() + kReconnectWait;
            while (!stop_ && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
    }
}

// One connection's life: false when it could not be made or broke.
bool LiveFeed::listenOnce() {
    try {
        // Notifications arrive on listener alone, and every query goes through reader, so waiting
        // and reading do not share a connection.
        PgConnection listener(settings_);
        listener.exec(QStringLiteral("LISTEN record_stored"));
        PgConnection reader(settings_);
        // Starting at now sends the first status as soon as both connections are up.
        auto nextStatus = std::chrono::steady_clock::now();
        while (!stop_) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= nextStatus) {
                nextStatus = now + statusEvery_;
                hub_.setStatus(
                    jsonOf({{QStringLiteral("type"), QStringLiteral("status")},
                            {QStringLiteral("silentAfter"), silentAfter_},
                            {QStringLiteral("stations"), BoardQueries::heartbeats(reader)},
                            {QStringLiteral("seals"), sealMarks_ ? sealMarks_() : QJsonObject()}}));
            }
            // Waits at most 250 ms, or less when the next status is due sooner, so stop_ and the
            // status timer are checked often. waitForNotifications is given at least 1 ms.
            const auto wait = std::min<std::chrono::milliseconds>(
                std::chrono::duration_cast<std::chrono::milliseconds>(nextStatus - now),
                std::chrono::milliseconds(250));
            std::vector<qint64> ids;
            for (const QByteArray& payload : listener.waitForNotifications(
                     static_cast<int>(std::max<qint64>(wait.count(), 1)))) {
                // A payload that is not a whole number is skipped.
                bool ok = false;
                const qint64 id = payload.toLongLong(&ok);
                if (ok) {
                    ids.push_back(id);
                }
            }
            if (ids.empty()) {
                continue;
            }
            // A burst (a station's outbox of a day) arrives as many notifications; they are read
            // in batches, and each station's tile once a batch.
            for (size_t from = 0; from < ids.size(); from += kMostIdsAtOnce) {
                const std::vector<qint64> part(
                    ids.begin() + static_cast<std::ptrdiff_t>(from),
                    ids.begin() +
                        static_cast<std::ptrdiff_t>(std::min(ids.size(), from + kMostIdsAtOnce)));
                const QJsonArray tests = BoardQueries::testsById(reader, part);
                // Each station is listed once per batch, so floorTiles reads its tile once however
                // many of its tests arrived.
                QStringList stations;
                for (const QJsonValue& test : tests) {
                    const QString station =
                        test.toObject().value(QStringLiteral("station")).toString();
                    if (!stations.contains(station)) {
                        stations << station;
                    }
                }
                // Tiles are counted for the board's local date.
                const QJsonArray tiles = BoardQueries::floorTiles(reader, today(), stations);
                hub_.publish(
                    jsonOf({{QStringLiteral("type"), QStringLiteral("tests")},
                            {QStringLiteral("tests"), tests},
                            {QStringLiteral("tiles"), tiles},
                            {QStringLiteral("publishedMs"), QDateTime::currentMSecsSinceEpoch()}}));
            }
        }
        return true;
    } catch (const PgError& error) {
        // After logging, the false return makes run() wait and reconnect, and the pages then get a
        // resync.
        fprintf(stderr, "tester-board: %s\n", error.description().toLocal8Bit().constData());
        return false;
    }
}
