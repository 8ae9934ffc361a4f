// The board's web side as a browser meets it, without a database (the page is served all the
// same): the login and its throttling, the methods and sizes it refuses, and the headers that
// keep the page its own.
#include "board/LoginThrottle.h"
#include "platform/PasswordVerifier.h"
#include "support/BuiltFiles.h"

#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <map>

namespace {
class BoardHttp : public ::testing::Test {
protected:
    void SetUp() override {
        QFile config(dir.filePath(QStringLiteral("board.conf")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        // Port 1 answers nobody: the board serves its page while its feed retries.
        config.write(QStringLiteral("[http]\nlisten=127.0.0.1:0\nuser=quality\n"
                                    "password_verifier=%1\n[database]\nhost=127.0.0.1\nport=1\n"
                                    "database=central\nuser=board\nsslmode=disable\n")
                         .arg(PasswordVerifier::toText(QStringLiteral("质检-pass")))
                         .toUtf8());
        config.close();
        board.start(BuiltFiles::program(QStringLiteral("tester-board")),
                    {QStringLiteral("--config"), config.fileName()});
        while (base.isEmpty() && board.waitForReadyRead(20000)) {
            const QRegularExpressionMatch match =
                QRegularExpression(QStringLiteral("listening on (\\S+)"))
                    .match(QString::fromUtf8(board.peek(4096)));
            base = match.hasMatch() ? match.captured(1) : QString();
        }
        ASSERT_FALSE(base.isEmpty()) << board.readAllStandardError().toStdString();
    }
    void TearDown() override {
        board.terminate();
        board.waitForFinished(10000);
    }
    struct Answer {
        int status = 0;
        QList<std::pair<QByteArray, QByteArray>> pairs;
        QByteArray body;
        QByteArray header(const QByteArray& name) const {
            for (const auto& [key, value] : pairs) {
                if (key.compare(name, Qt::CaseInsensitive) == 0) {
                    return value;
                }
            }
            return {};
        }
    };
    // One request over a connection of its own from `source` (any 127.x.y.z address reaches the
    // board, which tells clients apart by address), read until the board closes it.
    Answer ask(const QByteArray& method, const QString& path, const QString& login = {},
               const QString& source = QStringLiteral("127.0.0.1")) {
        const QUrl url(base);
        QTcpSocket socket;
        socket.bind(QHostAddress(source));
        socket.connectToHost(url.host(), static_cast<quint16>(url.port()));
        if (!socket.waitForConnected(10000)) {
            ADD_FAILURE() << socket.errorString().toStdString();
            return {};
        }
        QByteArray request = method + " /" + path.toUtf8() +
                             " HTTP/1.1\r\nHost: " + url.host().toUtf8() +
                             "\r\nConnection: close\r\n";
        if (!login.isEmpty()) {
            request += "Authorization: Basic " + login.toUtf8().toBase64() + "\r\n";
        }
        socket.write(request + "\r\n");
        QByteArray reply;
        while (socket.state() == QAbstractSocket::ConnectedState &&
               socket.waitForReadyRead(30000)) {
            reply += socket.readAll();
        }
        reply += socket.readAll();
        const qsizetype headEnd = reply.indexOf("\r\n\r\n");
        const QList<QByteArray> lines = reply.left(headEnd).split('\n');
        Answer answer;
        answer.status = lines.value(0).split(' ').value(1).toInt();
        for (const QByteArray& line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            answer.pairs.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        answer.body = headEnd < 0 ? QByteArray() : reply.mid(headEnd + 4);
        return answer;
    }

    QTemporaryDir dir;
    QProcess board;
    QString base;
};

const QString kLogin = QStringLiteral("quality:质检-pass");
} // namespace

TEST_F(BoardHttp, EveryRequestNeedsTheLogin) {
    struct Case {
        const char* login;
        int status;
    };
    for (const Case& c : {Case{"", 401}, Case{"quality:wrong", 401}, Case{"other:质检-pass", 401},
                          Case{"quality:质检-pass", 200}}) {
        EXPECT_EQ(ask("GET", QString(), QString::fromUtf8(c.login)).status, c.status) << c.login;
    }
}

TEST_F(BoardHttp, OnlyBoundedReadsAreServed) {
    EXPECT_EQ(ask("POST", QStringLiteral("api/floor"), kLogin).status, 405);
    EXPECT_EQ(ask("GET", QStringLiteral("api/product?q=") + QString(201, QLatin1Char('a')), kLogin)
                  .status,
              400);
    EXPECT_EQ(ask("GET", QStringLiteral("api/product?q=") + QString(9000, QLatin1Char('a')), kLogin)
                  .status,
              414);
    EXPECT_EQ(ask("GET", QStringLiteral("api/csv?date=2026-13-40"), kLogin).status, 400);
    EXPECT_EQ(ask("GET", QStringLiteral("api/csv?date=2026-12-14&shift=3"), kLogin).status, 400);
}

// The page runs only its own script, in no one else's frame.
TEST_F(BoardHttp, ThePageAllowsOnlyItsOwnScript) {
    const Answer page = ask("GET", QString(), kLogin);
    const QByteArray policy = page.header("Content-Security-Policy");
    const QByteArray sniffing = page.header("X-Content-Type-Options");
    EXPECT_TRUE(policy.contains("script-src 'self'")) << policy.toStdString();
    EXPECT_TRUE(policy.contains("frame-ancestors 'none'")) << policy.toStdString();
    EXPECT_EQ(sniffing, "nosniff");
}

// A guessing address is held up, even when its next guess is the login another address uses;
// everyone else is not.
TEST_F(BoardHttp, FailedLoginsHoldUpTheirAddress) {
    ASSERT_EQ(ask("GET", QString(), kLogin).status, 200);
    const QString guesser = QStringLiteral("127.0.0.2");
    for (int i = 0; i < LoginThrottle::kFreeFailures; ++i) {
        ASSERT_EQ(ask("GET", QString(), QStringLiteral("quality:guess%1").arg(i), guesser).status,
                  401)
            << i;
    }
    const Answer held = ask("GET", QString(), kLogin, guesser);
    EXPECT_EQ(held.status, 429);
    const int retryAfter = held.header("Retry-After").toInt();
    EXPECT_GE(retryAfter, 1);
    EXPECT_LE(retryAfter, LoginThrottle::kFirstDelay.count());
    EXPECT_TRUE(QString::fromUtf8(held.body).contains(QStringLiteral("登录失败次数过多")))
        << held.body.toStdString();
    EXPECT_EQ(ask("GET", QString(), kLogin).status, 200) << "another address";
}

// Guesses spread over many addresses add up to the board's limit: after it, a new address is
// refused without a check, while a screen that logged in before keeps its page.
TEST_F(BoardHttp, TheBoardTakesOnlySoManyFailedLoginsAMinute) {
    ASSERT_EQ(ask("GET", QString(), kLogin).status, 200);
    constexpr int kPerAddress = LoginThrottle::kFreeFailures - 1;
    constexpr int kAddresses = LoginThrottle::kBoardFailuresPerMinute / kPerAddress + 3;
    std::map<int, int> statuses;
    for (int a = 0; a < kAddresses; ++a) {
        for (int i = 0; i < kPerAddress; ++i) {
            ++statuses[ask("GET", QString(), QStringLiteral("quality:guess"),
                           QStringLiteral("127.0.1.%1").arg(a + 1))
                           .status];
        }
    }
    EXPECT_EQ(statuses[401], LoginThrottle::kBoardFailuresPerMinute);
    EXPECT_EQ(statuses[429], kAddresses * kPerAddress - LoginThrottle::kBoardFailuresPerMinute);
    EXPECT_EQ(ask("GET", QString(), kLogin, QStringLiteral("127.0.2.1")).status, 429);
    EXPECT_EQ(ask("GET", QStringLiteral("board.js"), kLogin).status, 200);
}
