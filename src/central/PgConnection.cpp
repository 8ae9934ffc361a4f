/*
 * Wraps a libpq connection that is opened and used without blocking, so every wait for the server
 * is bounded by a deadline and polled in short slices that check the interruption callback. One
 * constructor builds the central connection from the settings. The other builds a read-only
 * connection from a connection string, which may not hold a password. Both go through connect().
 * exec and run send a statement and gather its results in awaitResult, and checked turns a result
 * into a PgResult or a PgError, telling a broken connection from a statement the server refused. A
 * timeout or an interruption closes the connection through abandon, which leaves conn_ null.
 */
#include "central/PgConnection.h"

#include "central/CentralSettings.h"
#include "central/PgError.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <libpq-fe.h>
#include <poll.h>

namespace {
// Data sent and never acknowledged (a network gone silent) fails the socket after this long.
constexpr const char* kUserTimeoutMs = "30000";
// In seconds: an idle connection starts keepalive probes after 30 s.
constexpr const char* kKeepaliveIdle = "30";
// How often a wait for the server asks whether it is to end early.
constexpr std::chrono::milliseconds kLookSlice{100};

using Clock = std::chrono::steady_clock;

// Rounds up to whole seconds and never goes below 1: 1500 ms gives 2, 30000 ms gives 30, and 0 ms
// gives 1.
QByteArray seconds(std::chrono::milliseconds duration) {
    return QByteArray::number(std::max<qint64>(1, (duration.count() + 999) / 1000));
}

// The server's notices (a shutdown's warning, for one) are no failures; failures come as results.
void ignoreNotice(void*, const char*) {}

// A statement that returns no rows and a query that returns rows both count as success.
bool succeeded(const pg_result* result) {
    const ExecStatusType status = PQresultStatus(result);
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

QString messageOf(const char* text) {
    return QString::fromUtf8(text).trimmed();
}
} // namespace

PgConnection::PgConnection(const CentralSettings& settings, PgTimeouts timeouts,
                           Interruption interrupted)
    : timeouts_(timeouts), interrupted_(std::move(interrupted)),
      verifiesServer_(settings.sslmode.trimmed() == QLatin1String("verify-full")) {
    const QByteArray host = settings.host.trimmed().toUtf8();
    const QByteArray port = settings.port.trimmed().toUtf8();
    const QByteArray database = settings.database.toUtf8();
    const QByteArray user = settings.user.toUtf8();
    const QByteArray password = settings.password.toUtf8();
    const QByteArray sslmode = settings.sslmode.trimmed().toUtf8();
    const QByteArray caFile = QFile::encodeName(settings.caFile.trimmed());
    const QByteArray connectTimeout = seconds(timeouts_.connect);
    // The server's own limit ends a statement that runs long or waits on a lock, and frees what
    // it holds there; the station's own wait below is only the last resort.
    const QByteArray options =
        "-c statement_timeout=" + QByteArray::number(qint64(timeouts_.statement.count()));
    // With no CA file, the null in the last place ends the keyword list one entry early, so
    // neither sslrootcert nor its value is passed. The two arrays must stay in the same order.
    const char* keywords[] = {"host",
                              "port",
                              "dbname",
                              "user",
                              "password",
                              "sslmode",
                              "connect_timeout",
                              "tcp_user_timeout",
                              "keepalives_idle",
                              "application_name",
                              "client_encoding",
                              "options",
                              caFile.isEmpty() ? nullptr : "sslrootcert",
                              nullptr};
    const char* values[] = {host.constData(),
                            port.constData(),
                            database.constData(),
                            user.constData(),
                            password.constData(),
                            sslmode.constData(),
                            connectTimeout.constData(),
                            kUserTimeoutMs,
                            kKeepaliveIdle,
                            "tester",
                            "UTF8",
                            options.constData(),
                            caFile.constData(),
                            nullptr};
    connect(keywords, values);
    PQsetNoticeProcessor(conn_, ignoreNotice, nullptr);
}

PgConnection::PgConnection(const ReadOnlyConnInfo& conninfo, PgTimeouts timeouts)
    : timeouts_(timeouts) {
    const QByteArray text = conninfo.text.toUtf8();
    // The string is checked before anything is sent, so a password in it never reaches the server.
    refusePassword(text);
    const QByteArray connectTimeout = seconds(timeouts_.connect);
    // Set after the string, so that the string cannot lift them.
    const char* keywords[] = {"dbname",          "connect_timeout", "application_name",
                              "client_encoding", "options",         nullptr};
    const char* values[] = {text.constData(),
                            connectTimeout.constData(),
                            "tester-verify",
                            "UTF8",
                            "-c default_transaction_read_only=on",
                            nullptr};
    // expandDbname 1 makes libpq read the dbname value as a whole connection string or URI.
    connect(keywords, values, 1);
    PQsetNoticeProcessor(conn_, ignoreNotice, nullptr);
}

void PgConnection::refusePassword(const QByteArray& conninfo) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.constData(), &error);
    // libpq's own message quotes the string's words, which may be a password's.
    if (options == nullptr) {
        // The parser's message is freed unread, since it may quote the password.
        PQfreemem(error);
        throw PgError(PgError::kConnectionFailed,
                      QStringLiteral("the connection string is not one libpq understands "
                                     "(\"key=value ...\" or a postgresql:// URI)"));
    }
    bool hasPassword = false;
    // The options array ends at a null keyword; a non-null val means the string set that keyword.
    for (const PQconninfoOption* option = options; option->keyword != nullptr; ++option) {
        if (qstrcmp(option->keyword, "password") == 0 && option->val != nullptr) {
            hasPassword = true;
        }
    }
    PQconninfoFree(options);
    if (hasPassword) {
        throw PgError(PgError::kConnectionFailed,
                      QStringLiteral("the connection string holds a password; put it in the "
                                     "password file (PGPASSFILE, ~/.pgpass) or a service file "
                                     "instead of on the command line"));
    }
}

// libpq's own connect_timeout holds only for its blocking connect; this one is polled, so that
// the wait is bounded as a whole and can be ended early.
void PgConnection::connect(const char* const* keywords, const char* const* values,
                           int expandDbname) {
    // Unless asked, a database name is only ever a name, never a connection string.
    conn_ = PQconnectStartParams(keywords, values, expandDbname);
    if (conn_ == nullptr) {
        throw PgError(PgError::kConnectionFailed, QStringLiteral("不能连接中心数据库：内存不足"));
    }
    // A single deadline covers the whole handshake, TLS and authentication included.
    const Clock::time_point deadline = Clock::now() + timeouts_.connect;
    // Polling starts as if libpq had last asked to write, which is how a connection begun with
    // PQconnectStartParams is polled.
    PostgresPollingStatusType polling = PGRES_POLLING_WRITING;
    while (PQstatus(conn_) != CONNECTION_BAD && polling != PGRES_POLLING_OK &&
           polling != PGRES_POLLING_FAILED) {
        const Wait wait =
            waitForSocket(polling == PGRES_POLLING_READING ? POLLIN : POLLOUT, deadline);
        if (wait != Wait::Ready) {
            // abandon throws, so PQconnectPoll is never called after a timeout or an interruption.
            abandon(wait, QStringLiteral("不能连接中心数据库："), timeouts_.connect);
        }
        polling = PQconnectPoll(conn_);
    }
    if (PQstatus(conn_) != CONNECTION_OK) {
        const QString message = messageOf(PQerrorMessage(conn_));
        // The failed connection object is freed too, and conn_ is left null before the throw.
        PQfinish(conn_);
        conn_ = nullptr;
        throw PgError(PgError::kConnectionFailed, QStringLiteral("不能连接中心数据库：") + message);
    }
}

PgConnection::~PgConnection() {
    PQfinish(conn_);
}

PgResult PgConnection::exec(const QString& sql, const std::vector<Value>& parameters) {
    std::vector<const char*> values;
    std::vector<int> lengths;
    values.reserve(parameters.size());
    lengths.reserve(parameters.size());
    for (const Value& value : parameters) {
        // An empty Value goes to the server as SQL NULL. The null format array sends every
        // parameter as text, and result format 0 asks for text results.
        values.push_back(value ? value->constData() : nullptr);
        lengths.push_back(value ? static_cast<int>(value->size()) : 0);
    }
    const QByteArray text = sql.toUtf8();
    if (PQsendQueryParams(conn_, text.constData(), static_cast<int>(parameters.size()), nullptr,
                          values.data(), lengths.data(), nullptr, 0) == 0) {
        // A send refused at once gives checked a null result, which it reports as a broken
        // connection.
        return checked(nullptr);
    }
    return checked(awaitResult());
}

void PgConnection::run(const QString& script) {
    // PQsendQuery takes no parameters, so a script may hold several statements; awaitResult keeps
    // the first failure among their results.
    if (PQsendQuery(conn_, script.toUtf8().constData()) == 0) {
        checked(nullptr);
    }
    checked(awaitResult());
}

pg_result* PgConnection::awaitResult() {
    // The deadline is the statement timeout plus a margin, so the server's own statement_timeout
    // normally ends a long statement first and arrives as an ordinary error.
    const Clock::time_point deadline =
        Clock::now() + timeouts_.statement + PgTimeouts::kAnswerMargin;
    pg_result* kept = nullptr;
    for (;;) {
        while (PQisBusy(conn_) != 0) {
            const Wait wait = waitForSocket(POLLIN, deadline);
            if (wait != Wait::Ready) {
                PQclear(kept);
                abandon(wait, QStringLiteral("与中心数据库的连接中断："),
                        timeouts_.statement + PgTimeouts::kAnswerMargin);
            }
            // When reading fails, the wait stops here; the fault then shows in the result or the
            // connection status that checked examines.
            if (PQconsumeInput(conn_) == 0) {
                break;
            }
        }
        pg_result* next = PQgetResult(conn_);
        if (next == nullptr) {
            return kept;
        }
        // The first failed result is kept and every later one is discarded. While all succeed,
        // each result replaces the one before, so a script of three good statements returns the
        // third statement's result.
        if (kept != nullptr && !succeeded(kept)) {
            PQclear(next);
        } else {
            PQclear(kept);
            kept = next;
        }
    }
}

PgConnection::Wait PgConnection::waitForSocket(short events, Clock::time_point deadline) const {
    for (;;) {
        if (interrupted_ && interrupted_()) {
            return Wait::Interrupted;
        }
        const Clock::time_point now = Clock::now();
        if (now >= deadline) {
            return Wait::TimedOut;
        }
        // Rounding up keeps 0.4 ms left from becoming a zero-timeout poll that would spin.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        pollfd socket{PQsocket(conn_), events, 0};
        // Each poll lasts at most 100 ms, so the interruption is checked that often; with 250 ms
        // left, the polls run 100, 100 and 50 ms.
        const int ready = ::poll(&socket, 1, static_cast<int>(std::min(left, kLookSlice).count()));
        // A failed poll is left to libpq, which finds the socket's fault and says what it is.
        if (ready > 0 || (ready < 0 && errno != EINTR)) {
            return Wait::Ready;
        }
    }
}

// A server that does not answer in time leaves the connection in a state nobody knows: it is
// closed, and every later statement on it fails at once.
void PgConnection::abandon(Wait wait, const QString& during, std::chrono::milliseconds limit) {
    PQfinish(conn_);
    conn_ = nullptr;
    throw PgError(PgError::kConnectionFailed,
                  during + (wait == Wait::TimedOut ? QStringLiteral("服务器在 %1 秒内没有回答")
                                                         .arg(QString::fromLatin1(seconds(limit)))
                                                   : QStringLiteral("已停止等待服务器")));
}

PgResult PgConnection::checked(pg_result* raw) {
    PgResult result(raw);
    if (raw != nullptr && succeeded(raw)) {
        return result;
    }
    // A null result or a connection that is no longer OK is a connection failure; only a result
    // from a live connection counts as the server refusing the statement, and it carries the
    // SQLSTATE, empty when the server gave none.
    if (raw == nullptr || PQstatus(conn_) != CONNECTION_OK) {
        throw PgError(PgError::kConnectionFailed, QStringLiteral("与中心数据库的连接中断：") +
                                                      messageOf(PQerrorMessage(conn_)));
    }
    const char* state = PQresultErrorField(raw, PG_DIAG_SQLSTATE);
    throw PgError(PgError::kStatementFailed,
                  QStringLiteral("中心数据库拒绝了操作：") + messageOf(PQresultErrorMessage(raw)),
                  state != nullptr ? QByteArray(state) : QByteArray());
}

std::vector<QByteArray> PgConnection::waitForNotifications(int timeoutMs) {
    pollfd socket{PQsocket(conn_), POLLIN, 0};
    // Throws on a missing socket, on a failed read after input arrived, or on a broken status. A
    // poll that times out simply returns the notifications already queued, which may be none. This
    // wait does not consult the interruption.
    if (socket.fd < 0 || (::poll(&socket, 1, timeoutMs) > 0 && PQconsumeInput(conn_) == 0) ||
        isBroken()) {
        throw PgError(PgError::kConnectionFailed, QStringLiteral("与中心数据库的连接中断：") +
                                                      messageOf(PQerrorMessage(conn_)));
    }
    std::vector<QByteArray> payloads;
    // Every queued notification is taken, each payload copied into a QByteArray before libpq's
    // copy is freed.
    while (PGnotify* note = PQnotifies(conn_)) {
        payloads.emplace_back(note->extra);
        PQfreemem(note);
    }
    return payloads;
}

bool PgConnection::isBroken() const {
    return PQstatus(conn_) != CONNECTION_OK;
}

bool PgConnection::usesTls() const {
    return PQsslInUse(conn_) != 0;
}

QString PgConnection::security() const {
    // Without TLS the connection is reported as unencrypted whatever sslmode was asked for.
    if (!usesTls()) {
        return QStringLiteral("未加密");
    }
    return verifiesServer_ ? QStringLiteral("加密，已验证服务器")
                           : QStringLiteral("加密，未验证服务器");
}
