#include "platform/StatementInterrupt.h"

#include "platform/Database.h"

#include <sqlite3.h>

namespace {
// How many virtual-machine steps SQLite runs between two looks at the stop request: often
// enough to stop within milliseconds, seldom enough to cost nothing measurable.
constexpr int kStepsBetweenLooks = 10000;
} // namespace

StatementInterrupt::StatementInterrupt(Database& database, std::stop_token stop)
    : database_(database), stop_(std::move(stop)) {
    sqlite3_progress_handler(database_.handle(), kStepsBetweenLooks, &StatementInterrupt::look,
                             this);
}

StatementInterrupt::~StatementInterrupt() {
    sqlite3_progress_handler(database_.handle(), 0, nullptr, nullptr);
}

int StatementInterrupt::look(void* self) {
    return static_cast<StatementInterrupt*>(self)->stop_.stop_requested();
}
