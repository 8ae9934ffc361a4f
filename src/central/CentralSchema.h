#pragma once

class PgConnection;

// The tables of the central database: found current, created or upgraded when the connection's
// role may, or a clear refusal for the operator.
class CentralSchema {
public:
    static constexpr int kVersion = 5;

    // Raises PgError: for a role that may not create the missing tables, a message that names
    // data/central.sql; for a schema newer than this program, a message that says so.
    static void ensure(PgConnection& connection);

private:
    static int storedVersion(PgConnection& connection);
    static void create(PgConnection& connection);
};
