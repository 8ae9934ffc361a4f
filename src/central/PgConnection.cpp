#include "central/PgConnection.h"

#include "central/CentralSettings.h"
#include "central/PgError.h"

#include <QFile>
#include <libpq-fe.h>
#include <poll.h>

namespace {
// Seconds before a connection attempt, and a silent network under a running statement, give up.
constexpr const char* kConnectTimeout = "10";
constexpr const char* kUserTimeoutMs = "30000";
constexpr const char* kKeepaliveIdle = "30";

// The server's notices (a shutdown's warning, for one) are no failures; failures come as results.
void ignoreNotice(void*, const char*) {}

QString messageOf(const char* text) {
    return QString::fromUtf8(text).trimmed();
}
} // namespace

PgConnection::PgConnection(const CentralSettings& settings)
    : verifiesServer_(settings.sslmode.trimmed() == QLatin1String("verify-full")) {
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
                              "tcp_user_timeout",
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
                            kConnectTimeout,
                            kUserTimeoutMs,
                            kKeepaliveIdle,
                            "tester",
                            "UTF8",
                            caFile.constData(),
                            nullptr};
    // expand_dbname 0: a database name is only ever a name, never a connection string.
    conn_ = PQconnectdbParams(keywords, values, 0);
    if (PQstatus(conn_) != CONNECTION_OK) {
        const QString message = messageOf(PQerrorMessage(conn_));
        PQfinish(conn_);
        conn_ = nullptr;
        throw PgError(PgError::kConnectionFailed, QStringLiteral("不能连接中心数据库：") + message);
    }
    PQsetNoticeProcessor(conn_, ignoreNotice, nullptr);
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
        values.push_back(value ? value->constData() : nullptr);
        lengths.push_back(value ? static_cast<int>(value->size()) : 0);
    }
    const QByteArray text = sql.toUtf8();
    return checked(PQexecParams(conn_, text.constData(), static_cast<int>(parameters.size()),
                                nullptr, values.data(), lengths.data(), nullptr, 0));
}

void PgConnection::run(const QString& script) {
    checked(PQexec(conn_, script.toUtf8().constData()));
}

PgResult PgConnection::checked(pg_result* raw) {
    PgResult result(raw);
    const ExecStatusType status = PQresultStatus(raw);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        return result;
    }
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
    if (socket.fd < 0 || (::poll(&socket, 1, timeoutMs) > 0 && PQconsumeInput(conn_) == 0) ||
        isBroken()) {
        throw PgError(PgError::kConnectionFailed, QStringLiteral("与中心数据库的连接中断：") +
                                                      messageOf(PQerrorMessage(conn_)));
    }
    std::vector<QByteArray> payloads;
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
    if (!usesTls()) {
        return QStringLiteral("未加密");
    }
    return verifiesServer_ ? QStringLiteral("加密，已验证服务器")
                           : QStringLiteral("加密，未验证服务器");
}
