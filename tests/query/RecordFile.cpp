#include "RecordFile.h"

#include "TestFixtures.h"

#include "platform/Database.h"
#include "platform/RecordSet.h"
#include "records/RecordWriter.h"
#include "settings/Defaults.h"
#include "support/BuiltFiles.h"

#include <QFile>

RecordFile::RecordFile() : path_(dir_.filePath(QStringLiteral("records.mdb"))) {
    QFile::copy(BuiltFiles::shipped(QStringLiteral("record.mdb")), path_);
    QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner);
}

void RecordFile::add(const QList<Record>& records) const {
    Database database;
    database.open(path_, Defaults::databasePassword());
    RecordSet table(database, QStringLiteral("record"));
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
    TestRecord test = finishedTest();
    test.productBarcode = barcode;
    test.testDate = QStringLiteral("20120305");
    test.items[0].third = QStringLiteral("9");
    test.items[2] = test.items[1];
    test.items[2].third = QStringLiteral("0.5mA");
    test.items[1] = test.items[3];
    return keyed(test);
}
