#pragma once

#include "central/PgConnection.h"

#include <QString>
#include <vector>

struct QueryConditions;

// The WHERE clause of a query on the central table: the record query's conditions and a station,
// every value a parameter. The product name is a literal prefix: "%", "_" and "\" typed by the
// operator match themselves.
struct CentralFilter {
    QString condition;
    std::vector<PgConnection::Value> values;

    // An empty station asks for every station.
    static CentralFilter of(const QueryConditions& conditions, const QString& station);
    static QString likePrefix(const QString& text);
};
