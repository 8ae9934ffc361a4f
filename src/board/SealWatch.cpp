/*
 * Runs a background thread that checks the stations' signed chains over one central-database
 * connection at a fixed interval. Each chain's progress is kept between rounds so that
 * CentralSealCheck::advance continues where it stopped; every wholeEvery, a round starts all
 * chains afresh instead. After each round the per-station marks, a text and an intact flag, are
 * rebuilt, and marks() hands them to other threads under their own mutex. A failed round keeps the
 * previous marks and connects again on the next round.
 */
#include "board/SealWatch.h"

#include "central/PgConnection.h"
#include "central/PgError.h"

#include <cstdio>
#include <memory>

namespace {
// Sleep step between rounds, so stop() waits about this long at most once the current round ends.
constexpr std::chrono::milliseconds kStopLook{100};
} // namespace

SealWatch::SealWatch(CentralSettings settings, Timing timing)
    : settings_(std::move(settings)), timing_(timing) {}

SealWatch::~SealWatch() {
    stop();
}

void SealWatch::start() {
    thread_ = std::thread([this] { run(); });
}

void SealWatch::stop() {
    stop_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
}

void SealWatch::checkOnce(PgConnection& connection, bool whole) {
    std::map<std::pair<QString, QString>, CentralSealCheck::Chain> chains;
    for (CentralSealCheck::Chain& named : CentralSealCheck::signedChains(connection)) {
        const std::pair<QString, QString> key{named.station, named.chain};
        const auto known = chains_.find(key);
        // In a partial round, a known chain continues from its kept state; a new chain, or any
        // chain in a whole round, starts from what signedChains returned.
        CentralSealCheck::Chain chain =
            whole || known == chains_.end() ? std::move(named) : std::move(known->second);
        CentralSealCheck::advance(connection, chain);
        chains.emplace(key, std::move(chain));
    }
    // Chains that signedChains no longer lists are dropped here.
    chains_ = std::move(chains);
    std::map<QString, std::vector<const CentralSealCheck::Chain*>> byStation;
    for (const auto& [key, chain] : chains_) {
        // These pointers stay valid because chains_ is not changed again in this call.
        byStation[key.first].push_back(&chain);
    }
    QJsonObject marks;
    for (const auto& [station, chains] : byStation) {
        const bool intact = std::all_of(chains.begin(), chains.end(),
                                        [](const auto* chain) { return chain->intact(); });
        marks.insert(station, QJsonObject{{QStringLiteral("text"), markOf(chains)},
                                          {QStringLiteral("intact"), intact}});
    }
    // Only the swap is locked, so marks() is not held up by the database reads above.
    const std::lock_guard lock(marksMutex_);
    marks_ = std::move(marks);
}

QJsonObject SealWatch::marks() const {
    const std::lock_guard lock(marksMutex_);
    return marks_;
}

QString SealWatch::markOf(const std::vector<const CentralSealCheck::Chain*>& chains) {
    qint64 bad = 0;
    bool intact = true;
    for (const CentralSealCheck::Chain* chain : chains) {
        intact = intact && chain->intact();
        // Counts bad records plus one per chain with head problems: a chain with 3 bad records and
        // a head problem, plus one clean chain, give 4.
        bad += chain->badRecords() + (chain->headProblems.empty() ? 0 : 1);
    }
    return intact ? QStringLiteral("校验完整") : QStringLiteral("校验失败：%1 条").arg(bad);
}

void SealWatch::run() {
    using Clock = std::chrono::steady_clock;
    std::unique_ptr<PgConnection> connection;
    // The first whole round comes one wholeEvery after start; the first round starts every chain
    // fresh anyway, since none is known yet.
    Clock::time_point nextWhole = Clock::now() + timing_.wholeEvery;
    while (!stop_) {
        try {
            // A broken connection is replaced before the round, and after a PgError the reset
            // below forces a new one.
            if (!connection || connection->isBroken()) {
                connection = std::make_unique<PgConnection>(settings_);
            }
            const bool whole = Clock::now() >= nextWhole;
            if (whole) {
                nextWhole = Clock::now() + timing_.wholeEvery;
            }
            checkOnce(*connection, whole);
        } catch (const PgError& error) {
            // The marks stay as last checked; the next round connects again.
            connection.reset();
            std::fprintf(stderr, "tester-board: %s\n",
                         error.description().toLocal8Bit().constData());
        }
        const Clock::time_point next = Clock::now() + timing_.every;
        while (!stop_ && Clock::now() < next) {
            std::this_thread::sleep_for(kStopLook);
        }
    }
}
