/*
 * Builds a throwaway record database for the query tests. The constructor copies the shipped
 * template into a temporary folder. add and write then store rows in its record table, and each
 * call opens the file anew with the default password. finishedTest supplies a complete test for
 * write.
 */
#include "RecordFile.h"

#include "platform/Database.h"
#include "platform/RecordSet.h"
#include "records/RecordWriter.h"
#include "settings/Defaults.h"
#include "support/BuiltFiles.h"

#include <QFile>

// dir_ is declared before path_ in the class, so the folder already exists when its filePath forms
// the path. The copy is then made writable by its owner so that add and write can store rows in
// it.
RecordFile::RecordFile() : path_(dir_.filePath(QStringLiteral("records.mdb"))) {
    QFile::copy(BuiltFiles::shipped(QStringLiteral("record.mdb")), path_);
    QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner);
}

void RecordFile::add(const QList<Record>& records) const {
    Database database;
    database.open(path_, Defaults::databasePassword());
    RecordSet table(database, QStringLiteral("record"));
    // Each record becomes one new row: AddNew starts it, the seven fields are set, and Update
    // stores it. An empty list adds nothing.
    for (const Record& record : records) {
        table.AddNew();
        table.setField(QStringLiteral("mainid"), record.mainId);
        table.setField(QStringLiteral("productname"), record.productName);
        table.setField(QStringLiteral("producttype"), record.productType);
        table.setField(QStringLiteral("productno"), record.productNo);
        table.setField(QStringLiteral("productbarcode"), record.barcode);
        table.setField(QStringLiteral("testdate"), record.testDate);
        table.setField(QStringLiteral("allpass"), record.allPass);
        table.Update();
    }
}

void RecordFile::write(const TestRecord& test) const {
    Database database;
    database.open(path_, Defaults::databasePassword());
    RecordSet table(database, QStringLiteral("record"));
    RecordWriter::WriteRecord(table, test);
}

TestRecord finishedTest(const QString& barcode) {
    TestRecord test;
    test.corporation = QStringLiteral("华南电器");
    test.corporationNo = QStringLiteral("A01");
    test.testDate = QStringLiteral("20120305");
    test.testTime = QStringLiteral("09:05:07");
    test.productName = QStringLiteral("电饭煲");
    test.productType = QStringLiteral("CFXB40");
    test.productNo = QStringLiteral("P100");
    test.productBarcode = barcode;
    test.testName = QStringLiteral("张三");
    test.lineNo = QStringLiteral("L3");
    test.orderNo = QStringLiteral("D77");
    test.checkNo = QStringLiteral("Q8");
    test.blockNum = QStringLiteral("500");
    // The key is built from the corporation number, date, time and product number; for these
    // values a read-back gives A0120120305090507P100.
    test.mainId =
        TestRecord::keyOf(test.corporationNo, test.testDate, test.testTime, test.productNo);
    // Every slot is first reset to kind 0 with placeholder texts; slots 0 and 2 are then
    // overwritten, leaving slot 1 and any later slots empty.
    for (TestRecord::Item& item : test.items) {
        item = {0, QStringLiteral("*"), QStringLiteral("*"), true, {}, {}, {}, {}};
    }
    test.items[0] = {1, "25A", "85mΩ", true, "3s", "100mΩ", "25A", "9"};
    test.items[2] = {3, "1500V", "18.00mA", false, "3s", "1500V", "10mA", "0.5mA"};
    return test;
}
