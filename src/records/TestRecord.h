#pragma once

#include "common/ItemKind.h"

#include <QDate>
#include <QString>
#include <array>

struct TestSlot;

// The one record of a finished test: made once when the test ends, or read back from a row of a
// record or pending table, and what every output takes (the record file, the workbook, the
// transfer text, the central outbox, the report, the browser, the statistics). Its verdict and
// whether an item was tested are decided here and nowhere else.
struct TestRecord {
    // What an operator reads about one item: passed, failed, or no result in its test.
    enum class Verdict { Passed, Failed, NotTested };

    // One item group as stored: its eight columns.
    struct Item {
        // 0 for a slot without an item.
        int kind = 0;
        // The applied value and the reading the tester reported.
        QString output;
        QString measured;
        // A slot without an item counts as passed, as the tables store it.
        bool passed = true;
        QString time;
        QString first;
        QString second;
        QString third;

        bool inUse() const { return kind != 0; }
        // The item got a result in its test.
        bool tested() const { return TestRecord::isTested(kind, passed, output, measured); }
        Verdict verdict() const;

        friend bool operator==(const Item&, const Item&) = default;
    };

    QString mainId;
    QString corporation;
    QString corporationNo;
    // Eight digits "yyyymmdd" as stored.
    QString testDate;
    // "hh:mm:ss" as the clock showed it.
    QString testTime;
    QString productName;
    QString productType;
    QString productNo;
    QString productBarcode;
    QString testName;
    QString lineNo;
    QString orderNo;
    QString checkNo;
    QString blockNum;
    QString samplePro;
    QString sampleNum;
    QString remark;
    std::array<Item, kSlotCount> items;
    // How a record read back from a record file stands against its seal ("已验证", "被修改" or
    // "无校验", SealCheck::markName); empty for a record not read from a record file.
    QString sealMark;

    // Every item in use was tested and passed; slots without an item do not count.
    bool passed() const;

    // Whether an item got a result in its test, from its stored columns: an item the test
    // stopped before is stored with no readings (blanks at most, in files of other programs) and
    // no pass, and every result leaves a reading. Readers that count over the columns without
    // making records (the statistics) ask this too.
    static bool isTested(int kind, bool passed, const QString& output, const QString& measured);
    // "合格", "不合格" or "未测": the words the browser, the report and the statistics show.
    static QString verdictName(Verdict verdict);

    // The item of a slot at the end of its test. An item the tester never reached is kept with
    // its parameters and without readings or pass; texts lose the blanks of their fixed widths.
    static Item itemOf(const TestSlot& slot);
    // Company code + the test date "yyyymmdd" + the clock's digits + product number.
    static QString keyOf(const QString& corporationNo, const QString& testDate,
                         const QString& testTime, const QString& productNo);
    // The key with another day in place of the test date: what the manual save compares.
    QString keyOn(const QDate& day) const;
    // "2012-03-15" as shown -> "20120315" as stored.
    static QString storedDate(const QString& shown);
    // "20120315" as stored -> "2012-03-15", taken apart by character positions.
    static QString shownDate(const QString& stored);

    friend bool operator==(const TestRecord&, const TestRecord&) = default;
};
