// tester-board: the quality board, a web page of every station's tests, live, read from the
// central database. Usage: tester-board [--config FILE | --hash-password | --version]
#include "board/BoardConfig.h"
#include "board/BoardServer.h"
#include "board/ConnectionPool.h"
#include "board/EventHub.h"
#include "board/LiveFeed.h"
#include "board/SealWatch.h"
#include "common/AppError.h"
#include "common/BuildVersion.h"
#include "platform/PasswordVerifier.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <thread>

namespace {
const QString kDefaultConfig = QStringLiteral("/etc/tester-board/tester-board.conf");
// Connections for the views' requests; the live feed has two of its own.
constexpr int kPoolConnections = 4;

int usage() {
    std::fprintf(stderr, "usage: tester-board [--config FILE | --hash-password | --version]\n");
    return 2;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString configPath = kDefaultConfig;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--version")) {
            std::printf("%s\n",
                        BuildVersion::line(QStringLiteral("tester-board")).toUtf8().constData());
            return 0;
        }
        // The login's verifier for the config file, from a password read on standard input.
        if (args[i] == QLatin1String("--hash-password")) {
            const QString password = QTextStream(stdin).readLine();
            if (password.isEmpty()) {
                return usage();
            }
            std::printf("%s\n", PasswordVerifier::toText(password).toUtf8().constData());
            return 0;
        }
        if (args[i] == QLatin1String("--config") && i + 1 < args.size()) {
            configPath = args[++i];
        } else {
            return usage();
        }
    }
    // The stop signals are taken by one thread of their own; the others never see them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    try {
        const BoardConfig config = BoardConfig::load(configPath);
        EventHub hub;
        ConnectionPool pool(config.database, kPoolConnections);
        // Made before the feed that reads its marks, so that it outlives the feed's thread.
        SealWatch seals(config.database, {std::chrono::milliseconds(config.sealEveryMs),
                                          std::chrono::seconds(config.sealWholeEverySeconds)});
        LiveFeed feed(config.database, hub, std::chrono::milliseconds(config.statusEveryMs),
                      config.silentAfterSeconds);
        feed.setSealMarks([&seals] { return seals.marks(); });
        BoardServer server(config, pool, hub);
        const int port = server.bind();
        if (port < 0) {
            throw AppError(0, QStringLiteral("不能在 %1:%2 上监听")
                                  .arg(config.listenAddress)
                                  .arg(config.listenPort));
        }
        feed.start();
        seals.start();
        std::thread waiter([&] {
            int signal = 0;
            sigwait(&stopSignals, &signal);
            server.stop();
        });
        waiter.detach();
        const bool ipv6 = config.listenAddress.contains(QLatin1Char(':'));
        std::printf("tester-board: listening on %s://%s:%d/\n",
                    config.certificateFile.isEmpty() ? "http" : "https",
                    (ipv6 ? QStringLiteral("[%1]").arg(config.listenAddress) : config.listenAddress)
                        .toUtf8()
                        .constData(),
                    port);
        std::fflush(stdout);
        server.serve();
        feed.stop();
        return 0;
    } catch (const AppError& error) {
        std::fprintf(stderr, "tester-board: %s\n", error.description().toUtf8().constData());
        return 1;
    }
}
