#pragma once

#include <stop_token>

class Database;

// Lets a stop request interrupt the statement running on a connection, for as long as it lives:
// the statement then fails with SQLite's interruption, as an AppError of the statement's own
// number.
class StatementInterrupt {
public:
    StatementInterrupt(Database& database, std::stop_token stop);
    ~StatementInterrupt();
    StatementInterrupt(const StatementInterrupt&) = delete;
    StatementInterrupt& operator=(const StatementInterrupt&) = delete;

private:
    static int look(void* self);

    Database& database_;
    std::stop_token stop_;
};
