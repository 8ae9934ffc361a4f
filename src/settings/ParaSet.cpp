/*
 * Reads and writes parameter groups of the paraSet table by row position. moveToGroup checks the
 * group number and places the record set on that group's row. row then reads every field by
 * position, and storeRow writes fields and updates the row.
 */
#include "settings/ParaSet.h"

#include "common/AppError.h"

ParaSet::ParaSet(Database& settings) : rows_(settings, QStringLiteral("paraSet")) {}

QVariantList ParaSet::row(int group) {
    moveToGroup(group);
    QVariantList fields;
    fields.reserve(FieldCount);
    for (int position = 0; position < FieldCount; ++position) {
        fields.append(rows_.Fields(position));
    }
    return fields;
}

void ParaSet::storeRow(int group, const QVariantList& fields) {
    // The size is checked before moving, so a wrong list leaves the current row untouched.
    if (fields.size() != FieldCount) {
        throw AppError(ErrorNumber::DatabaseWrite,
                       QStringLiteral("参数组应有 %1 个字段，实际为 %2 个。")
                           .arg(FieldCount)
                           .arg(fields.size()));
    }
    moveToGroup(group);
    for (int position = 1; position < FieldCount; ++position) {
        rows_.setField(position, fields[position]);
    }
    rows_.Update();
}

void ParaSet::moveToGroup(int group) {
    // An empty table has groupCount 0, so every group number raises here.
    if (group < 1 || group > groupCount()) {
        throw AppError(ErrorNumber::NoCurrentRecord,
                       QStringLiteral("没有第 %1 组参数。").arg(group));
    }
    rows_.MoveFirst();
    // From the first row, Move(group - 1) lands on the group's row: group 3 moves two rows past
    // row 1.
    rows_.Move(group - 1);
}
