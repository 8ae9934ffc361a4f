#pragma once

#include "central/PgResult.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

struct CentralSettings;
struct pg_conn;

// One connection to the central PostgreSQL server, owned for its whole life. Statements carry
// values only as bound parameters; the SQL text is always the program's own.
class PgConnection {
public:
    // A parameter in the server's text form; nothing is SQL NULL.
    using Value = std::optional<QByteArray>;

    // Connects with the settings' host, port, database, user, password and sslmode, none of them
    // ever pasted into a connection string. A network that goes silent fails a statement within
    // a bounded time instead of hanging. Raises PgError.
    explicit PgConnection(const CentralSettings& settings);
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
    PgResult checked(pg_result* result);

    pg_conn* conn_ = nullptr;
    // Only verify-full checks both the server's certificate and its name.
    bool verifiesServer_ = false;
};
