#include "CentralServer.h"
#include "central/PgConnection.h"
#include "central/PgError.h"
#include "support/SilentListener.h"

#include <QThread>
#include <atomic>
#include <csignal>
#include <future>
#include <gtest/gtest.h>
#include <optional>
#include <sys/types.h>

using namespace std::chrono_literals;

namespace {

// Far beyond every limit the cases set: a wait still going by then had no bound.
constexpr auto kUnbounded = 60s;
const PgTimeouts kShortLimits{1000ms, 1000ms};

// A connection's backend process frozen, as a server that stops answering mid-session (a hung
// host, a lost route that still acknowledges) leaves it; thawed again when the test ends.
class FrozenBackend {
public:
    explicit FrozenBackend(PgConnection& connection)
        : pid_(connection.exec(QStringLiteral("SELECT pg_backend_pid()")).text(0, 0).toInt()) {
        frozen_ = pid_ > 0 && ::kill(pid_, SIGSTOP) == 0;
    }
    ~FrozenBackend() { thaw(); }
    FrozenBackend(const FrozenBackend&) = delete;
    FrozenBackend& operator=(const FrozenBackend&) = delete;

    bool frozen() const { return frozen_; }
    void thaw() {
        if (frozen_) {
            ::kill(pid_, SIGCONT);
            frozen_ = false;
        }
    }

private:
    pid_t pid_;
    bool frozen_ = false;
};

// Runs `wait` on a thread of its own and gives the PgError it ended with; none, and a failed
// test step, when it ended without one or was still waiting after kUnbounded. `release` lets a
// wait that had no bound end, so that the thread can be joined.
std::optional<PgError> endingOf(const std::function<void()>& wait,
                                const std::function<void()>& release) {
    std::optional<PgError> ended;
    auto waiting = std::async(std::launch::async, [&] {
        try {
            wait();
        } catch (const PgError& error) {
            ended = error;
        }
    });
    if (waiting.wait_for(kUnbounded) != std::future_status::ready) {
        ADD_FAILURE() << "still waiting for the server after " << kUnbounded.count() << " s";
        release();
        waiting.wait();
        return std::nullopt;
    }
    if (!ended) {
        ADD_FAILURE() << "the wait ended without an error";
    }
    return ended;
}

CentralSettings settingsAt(quint16 port) {
    CentralSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = QString::number(port);
    settings.database = QStringLiteral("central");
    settings.user = QStringLiteral("station");
    settings.password = QStringLiteral("secret");
    settings.sslmode = QStringLiteral("disable");
    return settings;
}

} // namespace

// A server that accepts the connection and never answers ends the attempt at the connect limit.
TEST(CentralWaitTest, AServerSilentFromTheStartEndsTheConnectingAtItsLimit) {
    SilentListener silent;
    ASSERT_NE(silent.port(), 0);
    const std::optional<PgError> ended =
        endingOf([&] { PgConnection connection(settingsAt(silent.port()), kShortLimits); }, [] {});
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->number(), PgError::kConnectionFailed);
    EXPECT_TRUE(ended->description().contains(QStringLiteral("1 秒内没有回答")))
        << ended->description().toStdString();
}

// A server that stops answering mid-session (the network still acknowledging) is given up on a
// moment after the statement limit, and the connection is closed for good.
TEST(CentralWaitTest, AServerThatStopsAnsweringIsGivenUpOnAfterTheStatementLimit) {
    CentralServer server;
    PgConnection connection(server.settings(), kShortLimits);
    FrozenBackend backend(connection);
    ASSERT_TRUE(backend.frozen());
    const std::optional<PgError> ended =
        endingOf([&] { connection.exec(QStringLiteral("SELECT 1")); }, [&] { backend.thaw(); });
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->number(), PgError::kConnectionFailed);
    EXPECT_TRUE(connection.isBroken());
    EXPECT_THROW(connection.exec(QStringLiteral("SELECT 1")), PgError);
}

// A statement that waits on a lock another session holds is ended by the server itself at the
// statement limit, which frees what it held there.
TEST(CentralWaitTest, AStatementWaitingOnALockIsEndedByTheServerAtTheStatementLimit) {
    CentralServer server;
    PgConnection holder(server.settings());
    holder.exec(QStringLiteral("CREATE TABLE probe (n integer)"));
    holder.run(QStringLiteral("BEGIN; LOCK TABLE probe IN ACCESS EXCLUSIVE MODE"));
    PgConnection waiter(server.settings(), kShortLimits);
    const std::optional<PgError> ended =
        endingOf([&] { waiter.exec(QStringLiteral("SELECT count(*) FROM probe")); },
                 [&] { holder.run(QStringLiteral("ROLLBACK")); });
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->sqlState(), QByteArray("57014")) << ended->description().toStdString();
    EXPECT_FALSE(waiter.isBroken());
}

// Whoever owns the thread may end a wait for the server at once (a sender being replaced or
// ended), whatever its limits.
TEST(CentralWaitTest, AWaitForTheServerEndsWhenItsOwnerSaysSo) {
    CentralServer server;
    std::atomic<bool> stop = false;
    PgConnection connection(server.settings(), PgTimeouts{kUnbounded * 2, kUnbounded * 2},
                            [&stop] { return stop.load(); });
    FrozenBackend backend(connection);
    ASSERT_TRUE(backend.frozen());
    const std::optional<PgError> ended = endingOf(
        [&] {
            stop = true;
            connection.exec(QStringLiteral("SELECT 1"));
        },
        [&] { backend.thaw(); });
    ASSERT_TRUE(ended);
    EXPECT_TRUE(ended->description().contains(QStringLiteral("已停止等待服务器")))
        << ended->description().toStdString();
}
