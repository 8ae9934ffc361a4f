/*
 * Maps one row of table record onto a StoredRecord. The id, date, product texts and item groups
 * come from fixed positions, and the other texts come from names that the constructor looks up
 * once. The constructor checks the column count and notes where each named column stands. read
 * then pulls each value through the caller's field accessor by position.
 */
#include "query/RecordColumns.h"

#include "common/AppError.h"
#include "records/RecordWriter.h"

namespace {
constexpr int kMainId = 0;
constexpr int kTestDate = 3;
constexpr int kProductName = 5;
constexpr int kProductType = 6;
constexpr int kProductNo = 7;

struct NamedColumn {
    const char* name;
    QString StoredRecord::*member;
};
const NamedColumn kNamed[] = {
    {"corporation", &StoredRecord::corporation}, {"corporationno", &StoredRecord::corporationNo},
    {"testtime", &StoredRecord::testTime},       {"productbarcode", &StoredRecord::productBarcode},
    {"testname", &StoredRecord::testName},       {"lineno", &StoredRecord::lineNo},
};
} // namespace

RecordColumns::RecordColumns(const QStringList& names) {
    // With fewer than 66 columns the table cannot hold every item group, so it is refused before
    // any row is read.
    if (names.size() < kRecordColumns) {
        throw AppError(
            ErrorNumber::NoSuchField,
            QStringLiteral("表“record”只有 %1 个字段，不是测试记录表。").arg(names.size()));
    }
    // The first name that matches, ignoring case, wins. A name with no match adds nothing to
    // named_, so its member stays empty.
    for (const NamedColumn& column : kNamed) {
        for (int position = 0; position < names.size(); ++position) {
            if (names[position].compare(QLatin1String(column.name), Qt::CaseInsensitive) == 0) {
                named_.push_back({column.member, position});
                break;
            }
        }
    }
}

// Files written by other programs may hold no value where this one always writes one.
QString RecordColumns::text(const QVariant& value) {
    return value.isNull() ? QString() : value.toString();
}

StoredRecord RecordColumns::read(const std::function<QVariant(int)>& field) const {
    StoredRecord record;
    record.mainId = text(field(kMainId));
    record.testDate = text(field(kTestDate));
    record.productName = text(field(kProductName));
    record.productType = text(field(kProductType));
    record.productNo = text(field(kProductNo));
    for (const Named& column : named_) {
        record.*column.member = text(field(column.position));
    }
    // Slot 0's eight values start at kRecordItemBase, and each later slot starts kItemColumns past
    // the one before.
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const int at = RecordWriter::kRecordItemBase + RecordWriter::kItemColumns * slot;
        StoredRecord::Item& item = record.items.at(static_cast<size_t>(slot));
        // Kind and verdict convert directly, so a null value reads as 0 or false.
        item.kind = field(at).toInt();
        item.output = text(field(at + 1));
        item.measured = text(field(at + 2));
        item.passed = field(at + 3).toBool();
        item.time = text(field(at + 4));
        item.first = text(field(at + 5));
        item.second = text(field(at + 6));
        item.third = text(field(at + 7));
    }
    return record;
}
