#pragma once

#include "central/PgResult.h"
#include "central/PgTimeouts.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

struct CentralSettings;
struct pg_conn;

// One connection to the central PostgreSQL server, owned for its whole life. Statements carry
// values only as bound parameters; the SQL text is always the program's own. Every wait for the
// server is bounded (PgTimeouts) and may be cut short by whoever owns the thread: a connection
// that gave up on the server is closed, and every later statement fails at once.
class PgConnection {
public:
    // A parameter in the server's text form; nothing is SQL NULL.
    using Value = std::optional<QByteArray>;
    // Asked while waiting for the server; true ends the wait with PgError.
    using Interruption = std::function<bool()>;

    // Connects with the settings' host, port, database, user, password and sslmode, none of them
    // ever pasted into a connection string. Raises PgError.
    explicit PgConnection(const CentralSettings& settings, PgTimeouts timeouts = {},
                          Interruption interrupted = {});
    // A libpq connection string an administrator typed (keywords or a URI), for tools that only
    // read: refused when it carries a password, which belongs in PGPASSFILE or a service file
    // rather than on a command line every user of the machine can see; every transaction is
    // read-only. Raises PgError.
    struct ReadOnlyConnInfo {
        QString text;
    };
    explicit PgConnection(const ReadOnlyConnInfo& conninfo, PgTimeouts timeouts = {});
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // One statement with its parameters ($1, $2... in the text). Raises PgError.
    PgResult exec(const QString& sql, const std::vector<Value>& parameters = {});
    // Statements of the program's own script text, without parameters, in one round trip.
    void run(const QString& script);

    // For a connection that has LISTENed: waits up to `timeoutMs` for the server and returns the
    // payloads of the notifications that came, in order. Raises PgError when the connection
    // broke.
    std::vector<QByteArray> waitForNotifications(int timeoutMs);

    bool isBroken() const;
    // Whether the connection is encrypted.
    bool usesTls() const;
    // What holds of this connection, in the operator's words: encrypted with the server's
    // certificate and name verified, encrypted only, or not encrypted.
    QString security() const;

private:
    enum class Wait { Ready, TimedOut, Interrupted };

    void connect(const char* const* keywords, const char* const* values, int expandDbname = 0);
    static void refusePassword(const QByteArray& conninfo);
    // The result of the statement sent; of a script, its first failure or its last result.
    pg_result* awaitResult();
    Wait waitForSocket(short events, std::chrono::steady_clock::time_point deadline) const;
    [[noreturn]] void abandon(Wait wait, const QString& during, std::chrono::milliseconds limit);
    PgResult checked(pg_result* result);

    PgTimeouts timeouts_;
    Interruption interrupted_;
    pg_conn* conn_ = nullptr;
    // Only verify-full checks both the server's certificate and its name.
    bool verifiesServer_ = false;
};
