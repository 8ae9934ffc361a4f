#include "board/LiveFeed.h"

#include "board/BoardQueries.h"
#include "board/EventHub.h"
#include "central/PgConnection.h"
#include "central/PgError.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringList>
#include <cstdio>
#include <libpq-fe.h>
#include <poll.h>
#include <vector>

namespace {

constexpr int kMostIdsAtOnce = 1000;
constexpr std::chrono::seconds kReconnectWait{2};

std::string jsonOf(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// The listening connection, with the settings' parameters as PgConnection passes them (never
// pasted into a connection string).
class Listener {
public:
    explicit Listener(const CentralSettings& settings) {
        const QByteArray host = settings.host.trimmed().toUtf8();
        const QByteArray port = settings.port.trimmed().toUtf8();
        const QByteArray database = settings.database.toUtf8();
        const QByteArray user = settings.user.toUtf8();
        const QByteArray password = settings.password.toUtf8();
        const QByteArray sslmode = settings.sslmode.trimmed().toUtf8();
        const QByteArray caFile = QFile::encodeName(settings.caFile.trimmed());
        const char* keywords[] = {"host",
                                  "port",
                                  "dbname",
                                  "user",
                                  "password",
                                  "sslmode",
                                  "connect_timeout",
                                  "keepalives_idle",
                                  "application_name",
                                  "client_encoding",
                                  caFile.isEmpty() ? nullptr : "sslrootcert",
                                  nullptr};
        const char* values[] = {host.constData(),
                                port.constData(),
                                database.constData(),
                                user.constData(),
                                password.constData(),
                                sslmode.constData(),
                                "10",
                                "30",
                                "tester-board",
                                "UTF8",
                                caFile.constData(),
                                nullptr};
        conn_ = PQconnectdbParams(keywords, values, 0);
        if (PQstatus(conn_) != CONNECTION_OK) {
            const QString message = QString::fromUtf8(PQerrorMessage(conn_)).trimmed();
            PQfinish(conn_);
            conn_ = nullptr;
            throw PgError(PgError::kConnectionFailed,
                          QStringLiteral("不能连接中心数据库：") + message);
        }
        PGresult* result = PQexec(conn_, "LISTEN record_stored");
        const bool listening = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
        if (!listening) {
            throw PgError(PgError::kStatementFailed, QString::fromUtf8(PQerrorMessage(conn_)));
        }
    }
    ~Listener() { PQfinish(conn_); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // Waits up to `timeout` for notifications; adds the ids they carry. False when the
    // connection broke.
    bool wait(std::chrono::milliseconds timeout, std::vector<qint64>& ids) {
        pollfd socket{PQsocket(conn_), POLLIN, 0};
        if (socket.fd < 0) {
            return false;
        }
        if (::poll(&socket, 1, static_cast<int>(timeout.count())) < 0) {
            return true;
        }
        if (PQconsumeInput(conn_) == 0) {
            return false;
        }
        while (PGnotify* note = PQnotifies(conn_)) {
            bool ok = false;
            const qint64 id = QByteArray(note->extra).toLongLong(&ok);
            if (ok) {
                ids.push_back(id);
            }
            PQfreemem(note);
        }
        return PQstatus(conn_) == CONNECTION_OK;
    }

private:
    pg_conn* conn_ = nullptr;
};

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
    while (!stop_) {
        if (!first) {
            // The pages missed what came while the connection was down.
            hub_.publish(jsonOf({{QStringLiteral("type"), QStringLiteral("resync")}}));
        }
        first = false;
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
        Listener listener(settings_);
        PgConnection reader(settings_);
        auto nextStatus = std::chrono::steady_clock::now();
        while (!stop_) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= nextStatus) {
                nextStatus = now + statusEvery_;
                hub_.setStatus(
                    jsonOf({{QStringLiteral("type"), QStringLiteral("status")},
                            {QStringLiteral("silentAfter"), silentAfter_},
                            {QStringLiteral("stations"), BoardQueries::heartbeats(reader)}}));
            }
            std::vector<qint64> ids;
            const auto wait = std::min<std::chrono::milliseconds>(
                std::chrono::duration_cast<std::chrono::milliseconds>(nextStatus - now),
                std::chrono::milliseconds(250));
            if (!listener.wait(std::max(wait, std::chrono::milliseconds(1)), ids)) {
                return false;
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
                QStringList stations;
                for (const QJsonValue& test : tests) {
                    const QString station =
                        test.toObject().value(QStringLiteral("station")).toString();
                    if (!stations.contains(station)) {
                        stations << station;
                    }
                }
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
        fprintf(stderr, "tester-board: %s\n", error.description().toLocal8Bit().constData());
        return false;
    }
}
