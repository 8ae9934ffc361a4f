/*
 * Maps a test record onto a row of the record or pending table and back. A RecordColumns object is
 * built from a table's column names and finds once where each named column stands. It then reads
 * rows through any function that gives a column's value by position, so record sets and query rows
 * share one reading. Writing needs no object: it sets the fixed and named columns by name and the
 * item groups by position, in the table it is given.
 */
#include "records/RecordColumns.h"

#include "common/AppError.h"
#include "platform/RecordSet.h"

namespace {
// Positions that hold in both tables; read takes these columns by place, while write sets the same
// columns by name.
constexpr int kMainId = 0;
constexpr int kTestDate = 3;
constexpr int kProductName = 5;
constexpr int kProductType = 6;
constexpr int kProductNo = 7;

// Columns found by name. A row whose table lacks one reads it as empty, and write never sets the
// entries not marked written.
struct NamedColumn {
    const char* name;
    QString TestRecord::*member;
    // Written by the program; the others are kept as another program stored them.
    bool written;
};
const NamedColumn kNamed[] = {
    {"corporation", &TestRecord::corporation, true},
    {"corporationno", &TestRecord::corporationNo, true},
    {"testtime", &TestRecord::testTime, true},
    {"productbarcode", &TestRecord::productBarcode, true},
    {"testname", &TestRecord::testName, true},
    {"lineno", &TestRecord::lineNo, true},
    {"orderno", &TestRecord::orderNo, true},
    {"checkno", &TestRecord::checkNo, true},
    {"blocknum", &TestRecord::blockNum, true},
    {"SamplePro", &TestRecord::samplePro, false},
    {"SampleNum", &TestRecord::sampleNum, false},
    {"remark", &TestRecord::remark, false},
};
// write skips this column for the pending table, which has no barcode column.
const QLatin1String kBarcode("productbarcode");

// An item group's columns by their place in it: the kind first, the pass flag fourth, texts in
// the others.
constexpr int kKindAt = 0;
constexpr int kPassAt = 3;
struct ItemText {
    int at;
    QString TestRecord::Item::*member;
};
// Offsets inside a group of eight: 1 output, 2 measured, 4 time, 5 to 7 first to third. With
// kKindAt and kPassAt, every place from 0 to 7 is used once.
constexpr ItemText kItemTexts[] = {
    {1, &TestRecord::Item::output}, {2, &TestRecord::Item::measured}, {4, &TestRecord::Item::time},
    {5, &TestRecord::Item::first},  {6, &TestRecord::Item::second},   {7, &TestRecord::Item::third},
};
} // namespace

// Item groups start at column 18 of the record table and at 17 of the pending table, which lacks
// the barcode column.
int RecordColumns::itemBase(Table table) {
    return table == Table::Record ? 18 : 17;
}

void RecordColumns::checkCount(qsizetype columns, Table table) {
    const int needed = table == Table::Record ? kRecordColumns : kPendingColumns;
    // A table too short for the layout is refused here, before any column is looked up.
    if (columns < needed) {
        throw AppError(ErrorNumber::NoSuchField,
                       QStringLiteral("表“record”只有 %1 个字段，不是测试记录表。").arg(columns));
    }
}

RecordColumns::RecordColumns(const QStringList& names, Table table) : table_(table) {
    checkCount(names.size(), table);
    for (const NamedColumn& column : kNamed) {
        // The first column whose name matches wins. A named column the table lacks adds no entry,
        // so read leaves that member empty.
        for (int position = 0; position < names.size(); ++position) {
            if (names[position].compare(QLatin1String(column.name), Qt::CaseInsensitive) == 0) {
                named_.push_back({column.member, position});
                break;
            }
        }
    }
}

RecordColumns::RecordColumns(const RecordSet& table, Table kind)
    : RecordColumns(namesOf(table), kind) {}

QStringList RecordColumns::namesOf(const RecordSet& table) {
    QStringList names;
    for (int position = 0; position < table.fieldCount(); ++position) {
        names << table.fieldName(position);
    }
    return names;
}

// Files written by other programs may hold no value where this one always writes one.
QString RecordColumns::text(const QVariant& value) {
    return value.isNull() ? QString() : value.toString();
}

TestRecord RecordColumns::read(const std::function<QVariant(int)>& field) const {
    TestRecord record;
    record.mainId = text(field(kMainId));
    record.testDate = text(field(kTestDate));
    record.productName = text(field(kProductName));
    record.productType = text(field(kProductType));
    record.productNo = text(field(kProductNo));
    for (const Named& column : named_) {
        record.*column.member = text(field(column.position));
    }
    const int base = itemBase(table_);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        // For example, slot 2 of the record table starts at 18 + 8 × 2 = 34: kind at 34, pass at
        // 37, texts at 35, 36 and 38 to 41.
        const int at = base + kItemColumns * slot;
        TestRecord::Item& item = record.items.at(static_cast<size_t>(slot));
        // A kind or pass column holding NULL reads as 0 or false, while the texts go through
        // text().
        item.kind = field(at + kKindAt).toInt();
        item.passed = field(at + kPassAt).toBool();
        for (const ItemText& column : kItemTexts) {
            item.*column.member = text(field(at + column.at));
        }
    }
    return record;
}

TestRecord RecordColumns::read(const RecordSet& row) const {
    return read([&row](int position) { return row.Fields(position); });
}

void RecordColumns::write(RecordSet& row, const TestRecord& record, Table table) {
    row.setField(QStringLiteral("mainid"), record.mainId);
    row.setField(QStringLiteral("testdate"), record.testDate);
    row.setField(QStringLiteral("productname"), record.productName);
    row.setField(QStringLiteral("producttype"), record.productType);
    row.setField(QStringLiteral("productno"), record.productNo);
    for (const NamedColumn& column : kNamed) {
        if (column.written && (table == Table::Record || kBarcode != column.name)) {
            row.setField(QLatin1String(column.name), record.*column.member);
        }
    }
    row.setField(QStringLiteral("allpass"), record.passed());
    const int base = itemBase(table);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const TestRecord::Item& item = record.items.at(static_cast<size_t>(slot));
        const int at = base + kItemColumns * slot;
        row.setField(at + kKindAt, item.kind);
        row.setField(at + kPassAt, item.passed);
        for (const ItemText& column : kItemTexts) {
            row.setField(at + column.at, item.*column.member);
        }
    }
}
