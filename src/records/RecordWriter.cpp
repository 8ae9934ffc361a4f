#include "records/RecordWriter.h"

#include "platform/RecordSet.h"
#include "platform/TableColumns.h"
#include "records/TestSnapshot.h"

namespace {
// Columns of the header and the test information, with the field each comes from.
struct NamedColumn {
    const char* column;
    int note;
};
constexpr NamedColumn kBeforeBarcode[] = {
    {"corporation", 1}, {"corporationno", 2}, {"productname", 3},
    {"producttype", 5}, {"productno", 4},
};
constexpr NamedColumn kAfterBarcode[] = {
    {"testname", 7}, {"lineno", 6}, {"orderno", 11}, {"checkno", 12}, {"blocknum", 13},
};
constexpr int kBarcodeNote = 10;
constexpr int kDateNote = 8;
constexpr int kClockNote = 9;

QString digitsOf(const QString& text) {
    QString digits;
    for (const QChar c : text) {
        if (c.isDigit()) {
            digits += c;
        }
    }
    return digits;
}
} // namespace

void RecordWriter::WriteRecord(RecordSet& record, const TestSnapshot& test) {
    write(record, test, true);
}

void RecordWriter::WritePending(RecordSet& pending, const TestSnapshot& test) {
    write(pending, test, false);
}

QString RecordWriter::storedDate(const QString& shown) {
    const QDate date = QDate::fromString(shown.trimmed(), QStringLiteral("yyyy-MM-dd"));
    return date.isValid() ? date.toString(QStringLiteral("yyyyMMdd")) : digitsOf(shown);
}

QString RecordWriter::clockDigits(const TestSnapshot& test) {
    return digitsOf(test.note(kClockNote));
}

QString RecordWriter::mainId(const TestSnapshot& test) {
    return test.note(2) + storedDate(test.note(kDateNote)) + clockDigits(test) + test.note(4);
}

QString RecordWriter::keyOn(const TestSnapshot& test, const QDate& day) {
    return test.note(2) + day.toString(QStringLiteral("yyyyMMdd")) + clockDigits(test) +
           test.note(4);
}

TestSnapshot RecordWriter::testOf(const TableColumns& columns, const QVector<QVariant>& row) {
    const auto text = [&](const char* name) {
        return row.at(columns.position(QLatin1String(name))).toString();
    };
    TestSnapshot test;
    for (const NamedColumn& named : kBeforeBarcode) {
        test.notes.at(static_cast<size_t>(named.note)) = text(named.column);
    }
    for (const NamedColumn& named : kAfterBarcode) {
        test.notes.at(static_cast<size_t>(named.note)) = text(named.column);
    }
    test.notes.at(kBarcodeNote) = text("productbarcode");
    test.notes.at(kDateNote) = text("testdate");
    test.notes.at(kClockNote) = text("testtime");
    for (int s = 0; s < kSlotCount; ++s) {
        TestSlot& slot = test.TestSlots.at(static_cast<size_t>(s));
        const int at = kRecordItemBase + kItemColumns * s;
        slot.Kind = row.at(at).toInt();
        slot.MeasuredSet = row.at(at + 1).toString();
        slot.MeasuredValue = row.at(at + 2).toString();
        slot.Passed = row.at(at + 3).toBool();
        slot.ParamTime = row.at(at + 4).toString();
        slot.ParamFirst = row.at(at + 5).toString();
        slot.ParamSecond = row.at(at + 6).toString();
        slot.ParamThird = row.at(at + 7).toString();
        slot.GroupKind = slot.Kind;
        slot.Tested = testedAsStored(slot.Passed, slot.MeasuredSet, slot.MeasuredValue);
    }
    return test;
}

bool RecordWriter::testedAsStored(bool passed, const QString& output, const QString& measured) {
    return passed || !output.trimmed().isEmpty() || !measured.trimmed().isEmpty();
}

void RecordWriter::write(RecordSet& table, const TestSnapshot& test, bool withBarcode) {
    table.AddNew();
    table.setField(QStringLiteral("mainid"), mainId(test));
    table.setField(QStringLiteral("testdate"), storedDate(test.note(kDateNote)));
    table.setField(QStringLiteral("testtime"), test.note(kClockNote));
    for (const NamedColumn& named : kBeforeBarcode) {
        table.setField(QLatin1String(named.column), test.note(named.note));
    }
    if (withBarcode) {
        table.setField(QStringLiteral("productbarcode"), test.note(kBarcodeNote));
    }
    for (const NamedColumn& named : kAfterBarcode) {
        table.setField(QLatin1String(named.column), test.note(named.note));
    }
    bool allPassed = true;
    for (const TestSlot& slot : test.TestSlots) {
        allPassed = allPassed && slot.Passed;
    }
    table.setField(QStringLiteral("allpass"), allPassed);
    const int base = withBarcode ? kRecordItemBase : kPendingItemBase;
    for (int s = 0; s < kSlotCount; ++s) {
        const TestSlot& slot = test.TestSlots.at(static_cast<size_t>(s));
        const int at = base + kItemColumns * s;
        table.setField(at, slot.Kind);
        table.setField(at + 1, slot.MeasuredSet.trimmed());
        table.setField(at + 2, slot.MeasuredValue.trimmed());
        table.setField(at + 3, slot.Passed);
        table.setField(at + 4, slot.ParamTime.trimmed());
        table.setField(at + 5, slot.ParamFirst.trimmed());
        table.setField(at + 6, slot.ParamSecond.trimmed());
        table.setField(at + 7, slot.ParamThird.trimmed());
    }
    table.Update();
}
