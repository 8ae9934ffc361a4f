#pragma once

#include "records/FinishedTest.h"
#include "records/TestRecord.h"

// A finished test with every information field filled and two items, slot 1 failed; the tester
// reported every slot, the four without an item as empty.
inline TestRecord finishedTest() {
    TestRecord test;
    test.corporation = QStringLiteral("华南电器");
    test.corporationNo = QStringLiteral("A01");
    test.testDate = QStringLiteral("20120315");
    test.testTime = QStringLiteral("09:05:07");
    test.productName = QStringLiteral("电饭煲");
    test.productType = QStringLiteral("CFXB40");
    test.productNo = QStringLiteral("P100");
    test.productBarcode = QStringLiteral("BC123");
    test.testName = QStringLiteral("张三");
    test.lineNo = QStringLiteral("L3");
    test.orderNo = QStringLiteral("D77");
    test.checkNo = QStringLiteral("Q8");
    test.blockNum = QStringLiteral("500");
    test.mainId =
        TestRecord::keyOf(test.corporationNo, test.testDate, test.testTime, test.productNo);
    for (TestRecord::Item& item : test.items) {
        item = {0, QStringLiteral("*"), QStringLiteral("*"), true, {}, {}, {}, {}};
    }
    test.items[0] = {1,
                     QStringLiteral("25A"),
                     QStringLiteral("85mΩ"),
                     true,
                     QStringLiteral("3s"),
                     QStringLiteral("100mΩ"),
                     QStringLiteral("25A"),
                     QString()};
    test.items[1] = {3,
                     QStringLiteral("1500V"),
                     QStringLiteral("18.00mA"),
                     false,
                     QStringLiteral("3s"),
                     QStringLiteral("1500V"),
                     QStringLiteral("10mA"),
                     QStringLiteral("0mA")};
    return test;
}

// The test with its key made again from its fields, after a test changed them.
inline TestRecord keyed(TestRecord test) {
    test.mainId =
        TestRecord::keyOf(test.corporationNo, test.testDate, test.testTime, test.productNo);
    return test;
}

// The test of product "P0001", "P0002"..., told apart from the others by its number.
inline TestRecord numberedProduct(int number) {
    TestRecord test = finishedTest();
    test.productNo = QStringLiteral("P%1").arg(number, 4, 10, QLatin1Char('0'));
    return keyed(test);
}

// The number of a numberedProduct, read back from its product number.
inline int numberOf(const QString& productNo) {
    return productNo.mid(1).toInt();
}

// The same test at another time of day: its key follows the clock.
inline TestRecord atClock(TestRecord test, const QString& clock) {
    test.testTime = clock;
    return keyed(test);
}

// `record` handed over at its "E" event, bound for `recordFile` (none: autosave off).
inline FinishedTest endedTest(const TestRecord& record, const QString& recordFile = QString()) {
    FinishedTest test;
    test.record = record;
    test.recordFile = recordFile;
    return test;
}
