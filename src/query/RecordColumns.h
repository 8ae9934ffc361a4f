#pragma once

#include "query/StoredRecord.h"

#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

// Where a stored record's values stand in a row of table `record`: the date, the product and the
// item groups by position, the other texts by name. A name the table lacks reads as empty.
class RecordColumns {
public:
    static constexpr int kRecordColumns = 66;

    // Raises NoSuchField for a table too short to hold the item groups (the pending queue's
    // table, for one).
    explicit RecordColumns(const QStringList& names);

    StoredRecord read(const std::function<QVariant(int)>& field) const;

private:
    struct Named {
        QString StoredRecord::*member;
        int position;
    };

    static QString text(const QVariant& value);

    std::vector<Named> named_;
};
