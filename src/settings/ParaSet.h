#pragma once

#include "platform/RecordSet.h"

#include <QVariantList>

class Database;

// The paraSet table of parameter groups: row n holds group n, and its 33 fields are reached by
// position only (0 GroupNo, 1 Frequ, 2 Goon, then five fields for each of the six slots).
class ParaSet {
public:
    static constexpr int FieldCount = 33;

    // Raises the database errors of opening the table.
    explicit ParaSet(Database& settings);

    int groupCount() const { return int(rows_.RecordCount()); }
    // The 33 fields of group 1 to groupCount(); another group raises NoCurrentRecord.
    QVariantList row(int group);
    // Stores fields 1 to 32 of the group from a list of 33; the group number (field 0) is the
    // row's own and is never written. On disk when this returns.
    void storeRow(int group, const QVariantList& fields);

private:
    void moveToGroup(int group);

    RecordSet rows_;
};
