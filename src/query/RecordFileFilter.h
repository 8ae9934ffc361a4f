#pragma once

#include "query/QueryConditions.h"

#include <QString>
#include <QVariantList>

// The condition of a lookup in table `record` of a record database: SQL text written here with ?
// placeholders, and the operator's texts only ever as the values bound to them.
//
// One condition leads, looked up through its index; the others only check the rows it found.
// The leader is the condition that usually finds the fewest records (barcode, product number,
// test date, product type, product name, verdict), so that the planner never walks a large
// index when a small one would do.
struct RecordFileFilter {
    QString condition;
    QVariantList values;

    static RecordFileFilter of(const QueryConditions& conditions);

private:
    class Builder;
    // Strings that begin with `prefix` are those from `prefix` up to, not including, the text
    // returned: `prefix` with its last character raised by one. No bound for an empty prefix or
    // one made of the highest character only.
    static QString prefixEnd(const QString& prefix);
    static bool anyInvalidText(const QueryConditions& conditions);
};
