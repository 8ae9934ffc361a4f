// The quality board in a real browser: a cluster, two real stations on simulated testers, the
// board on a read-only role, and headless Chromium driven by Selenium (board_browser.py), which
// checks the pages against the database through psql and takes a screenshot of each view.
#include "CentralServer.h"
#include "StationProcess.h"
#include "support/BuiltFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {
const QStringList kFrontPanelStarts{QStringLiteral("--speed"), QStringLiteral("20"),
                                    QStringLiteral("--auto-start"), QStringLiteral("3")};
constexpr int kBrowserMs = 240000;
constexpr int kSilentAfterSeconds = 15;
const QString kReaderPassword = QStringLiteral("board-reads");
} // namespace

TEST(BoardBrowser, FloorStationProductCsvAndSilenceInChromium) {
    CentralServer server;
    ASSERT_TRUE(
        server.cluster().psqlFile(QStringLiteral(CENTRAL_SQL_FILE), QStringLiteral("central")));
    server.query(QStringLiteral("CREATE ROLE board LOGIN PASSWORD '%1' IN ROLE central_reader")
                     .arg(kReaderPassword));
    std::vector<std::unique_ptr<StationProcess>> stations;
    for (const QString& name : {QStringLiteral("line1"), QStringLiteral("line2")}) {
        stations.push_back(std::make_unique<StationProcess>(name, server.settings()));
        ASSERT_TRUE(stations.back()->startTester(kFrontPanelStarts));
        stations.back()->startProgram();
    }

    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("tester-board.conf"));
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("[http]\nlisten=127.0.0.1:0\n[database]\nhost=%1\nport=%2\n"
                              "database=central\nuser=board\npassword=%3\nsslmode=disable\n"
                              "[board]\nsilent_after_seconds=%4\nstatus_every_ms=500\n")
                   .arg(server.settings().host, server.settings().port, kReaderPassword)
                   .arg(kSilentAfterSeconds)
                   .toUtf8());
    file.close();
    QProcess board;
    board.setProcessChannelMode(QProcess::SeparateChannels);
    board.setReadChannel(QProcess::StandardOutput);
    board.start(BuiltFiles::program(QStringLiteral("tester-board")),
                {QStringLiteral("--config"), config});
    QString url;
    QElapsedTimer waited;
    waited.start();
    while (url.isEmpty() && waited.elapsed() < 20000 && board.state() != QProcess::NotRunning) {
        board.waitForReadyRead(500);
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("listening on (http://\\S+)"))
                .match(QString::fromUtf8(board.peek(4096)));
        if (match.hasMatch()) {
            url = match.captured(1);
        }
    }
    ASSERT_FALSE(url.isEmpty()) << board.readAllStandardError().toStdString();

    // The script asks for a station to stop by making a file; the station's program is ended as
    // the system ends it, and its heartbeat stops with it.
    const QString stopFile = dir.filePath(QStringLiteral("stop-line2"));
    const QString shots = QDir(QStringLiteral(BOARD_SCREENSHOTS)).absolutePath();
    QDir().mkpath(shots);
    QProcess browser;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGHOST"), server.settings().host);
    environment.insert(QStringLiteral("PGPORT"), server.settings().port);
    environment.insert(QStringLiteral("PGUSER"), server.settings().user);
    environment.insert(QStringLiteral("PGPASSWORD"), server.settings().password);
    environment.insert(QStringLiteral("PGDATABASE"), QStringLiteral("central"));
    browser.setProcessEnvironment(environment);
    browser.setProcessChannelMode(QProcess::ForwardedChannels);
    browser.start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral(BOARD_BROWSER_SCRIPT), url, shots, stopFile,
                   QString::number(kSilentAfterSeconds)});
    ASSERT_TRUE(browser.waitForStarted());
    bool stopped = false;
    waited.restart();
    while (!browser.waitForFinished(200) && waited.elapsed() < kBrowserMs) {
        if (!stopped && QFile::exists(stopFile)) {
            stopped = true;
            stations[1]->stopProgram();
        }
    }
    if (browser.state() != QProcess::NotRunning) {
        browser.kill();
        browser.waitForFinished();
        FAIL() << "the browser script did not end";
    }
    EXPECT_EQ(browser.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(browser.exitCode(), 0) << "see the script's output above";
    EXPECT_TRUE(stopped);

    board.terminate();
    EXPECT_TRUE(board.waitForFinished(10000));
    EXPECT_EQ(board.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(board.exitCode(), 0) << board.readAllStandardError().toStdString();
}
