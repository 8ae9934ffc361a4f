// The board's web side as a browser meets it, without a database (the page is served all the
// same): the login, the methods and sizes it refuses, and the headers that keep the page its own.
#include "platform/PasswordVerifier.h"
#include "support/BuiltFiles.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
        QList<QNetworkReply::RawHeaderPair> pairs;
    };
    Answer ask(const QByteArray& method, const QString& path, const QString& login = {}) {
        QNetworkRequest request(QUrl(base + path));
        if (!login.isEmpty()) {
            request.setRawHeader("Authorization", "Basic " + login.toUtf8().toBase64());
        }
        QNetworkReply* reply = network.sendCustomRequest(request, method);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        Answer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                      reply->rawHeaderPairs()};
        reply->deleteLater();
        return answer;
    }

    QTemporaryDir dir;
    QProcess board;
    QString base;
    QNetworkAccessManager network;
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
    QByteArray policy;
    QByteArray sniffing;
    for (const auto& [name, value] : page.pairs) {
        if (name.compare("Content-Security-Policy", Qt::CaseInsensitive) == 0) {
            policy = value;
        }
        if (name.compare("X-Content-Type-Options", Qt::CaseInsensitive) == 0) {
            sniffing = value;
        }
    }
    EXPECT_TRUE(policy.contains("script-src 'self'")) << policy.toStdString();
    EXPECT_TRUE(policy.contains("frame-ancestors 'none'")) << policy.toStdString();
    EXPECT_EQ(sniffing, "nosniff");
}
