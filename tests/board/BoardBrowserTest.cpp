// The quality board in a real browser: a cluster, the board on a read-only role, and headless
// Chromium driven by Selenium, which checks the pages against the database through psql and
// takes a screenshot of each view. board_browser.py runs the views against two real stations on
// simulated testers; board_view_races.py makes the views' loads race the live feed and each other.
#include "CentralServer.h"
#include "StationProcess.h"
#include "support/BuiltFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {
const QStringList kFrontPanelStarts{QStringLiteral("--speed"), QStringLiteral("20"),
                                    QStringLiteral("--auto-start"), QStringLiteral("3")};
constexpr int kBrowserMs = 240000;
constexpr int kSilentAfterSeconds = 15;
const QString kReaderPassword = QStringLiteral("board-reads");

// The schema and the board's read-only role.
void prepare(CentralServer& server) {
    ASSERT_TRUE(
        server.cluster().psqlFile(QStringLiteral(CENTRAL_SQL_FILE), QStringLiteral("central")));
    server.query(QStringLiteral("CREATE ROLE board LOGIN PASSWORD '%1' IN ROLE central_reader")
                     .arg(kReaderPassword));
}

// Starts the board on a free port of this machine; the address it tells, empty when it did not
// come up.
QString startBoard(QProcess& board, const CentralServer& server, const QTemporaryDir& dir) {
    const QString config = dir.filePath(QStringLiteral("tester-board.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        return {};
    }
    file.write(QStringLiteral("[http]\nlisten=127.0.0.1:0\n[database]\nhost=%1\nport=%2\n"
                              "database=central\nuser=board\npassword=%3\nsslmode=disable\n"
                              "[board]\nsilent_after_seconds=%4\nstatus_every_ms=500\n"
                              "seal_every_ms=1000\nseal_whole_every_seconds=3\n")
                   .arg(server.settings().host, server.settings().port, kReaderPassword)
                   .arg(kSilentAfterSeconds)
                   .toUtf8());
    file.close();
    board.setProcessChannelMode(QProcess::SeparateChannels);
    board.setReadChannel(QProcess::StandardOutput);
    board.start(BuiltFiles::program(QStringLiteral("tester-board")),
                {QStringLiteral("--config"), config});
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 20000 && board.state() != QProcess::NotRunning) {
        board.waitForReadyRead(500);
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("listening on (http://\\S+)"))
                .match(QString::fromUtf8(board.peek(4096)));
        if (match.hasMatch()) {
            return match.captured(1);
        }
    }
    return {};
}

// Runs a browser script with the database named for its psql; `whileRunning` is asked every
// 200 ms. True when it ended by itself; its output goes to the test's.
bool runBrowserScript(const QString& script, const QStringList& arguments,
                      const CentralServer& server, QProcess& browser,
                      const std::function<void()>& whileRunning = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGHOST"), server.settings().host);
    environment.insert(QStringLiteral("PGPORT"), server.settings().port);
    environment.insert(QStringLiteral("PGUSER"), server.settings().user);
    environment.insert(QStringLiteral("PGPASSWORD"), server.settings().password);
    environment.insert(QStringLiteral("PGDATABASE"), QStringLiteral("central"));
    browser.setProcessEnvironment(environment);
    browser.setProcessChannelMode(QProcess::ForwardedChannels);
    browser.start(QStringLiteral("/usr/bin/python3"), QStringList{script} + arguments);
    if (!browser.waitForStarted()) {
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    while (!browser.waitForFinished(200) && waited.elapsed() < kBrowserMs) {
        if (whileRunning) {
            whileRunning();
        }
    }
    if (browser.state() != QProcess::NotRunning) {
        browser.kill();
        browser.waitForFinished();
        return false;
    }
    return true;
}

QString screenshotFolder() {
    const QString shots = QDir(QStringLiteral(BOARD_SCREENSHOTS)).absolutePath();
    QDir().mkpath(shots);
    return shots;
}

void expectCleanStop(QProcess& board) {
    board.terminate();
    EXPECT_TRUE(board.waitForFinished(10000));
    EXPECT_EQ(board.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(board.exitCode(), 0) << board.readAllStandardError().toStdString();
}
} // namespace

TEST(BoardBrowser, FloorStationProductCsvAndSilenceInChromium) {
    CentralServer server;
    prepare(server);
    std::vector<std::unique_ptr<StationProcess>> stations;
    for (const QString& name : {QStringLiteral("line1"), QStringLiteral("line2")}) {
        stations.push_back(std::make_unique<StationProcess>(name, server.settings()));
        ASSERT_TRUE(stations.back()->startTester(kFrontPanelStarts));
        stations.back()->startProgram();
    }
    QTemporaryDir dir;
    QProcess board;
    const QString url = startBoard(board, server, dir);
    ASSERT_FALSE(url.isEmpty()) << board.readAllStandardError().toStdString();

    // The script asks for a station to stop by making a file; the station's program is ended as
    // the system ends it, and its heartbeat stops with it.
    const QString stopFile = dir.filePath(QStringLiteral("stop-line2"));
    QProcess browser;
    bool stopped = false;
    ASSERT_TRUE(runBrowserScript(
        QStringLiteral(BOARD_BROWSER_SCRIPT),
        {url, screenshotFolder(), stopFile, QString::number(kSilentAfterSeconds)}, server, browser,
        [&] {
            if (!stopped && QFile::exists(stopFile)) {
                stopped = true;
                stations[1]->stopProgram();
            }
        }))
        << "the browser script did not end";
    EXPECT_EQ(browser.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(browser.exitCode(), 0) << "see the script's output above";
    EXPECT_TRUE(stopped);
    expectCleanStop(board);
}

// A station link's first load held while a test is stored, and a station's load answering after
// the next station's: the page misses no test and shows the view asked for last.
TEST(BoardBrowser, ViewLoadsRacingTheFeedAndEachOtherInChromium) {
    CentralServer server;
    prepare(server);
    QTemporaryDir dir;
    QProcess board;
    const QString url = startBoard(board, server, dir);
    ASSERT_FALSE(url.isEmpty()) << board.readAllStandardError().toStdString();
    QProcess browser;
    ASSERT_TRUE(runBrowserScript(QStringLiteral(BOARD_VIEW_RACES_SCRIPT), {url, screenshotFolder()},
                                 server, browser))
        << "the browser script did not end";
    EXPECT_EQ(browser.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(browser.exitCode(), 0) << "see the script's output above";
    expectCleanStop(board);
}
