#include "RecordFile.h"

#include "platform/Database.h"
#include "platform/RecordSet.h"
#include "records/RecordWriter.h"
#include "settings/Defaults.h"
#include "support/BuiltFiles.h"

#include <QFile>

RecordFile::RecordFile() : path_(dir_.filePath(QStringLiteral("records.mdb"))) {
    QFile::copy(BuiltFiles::path(QStringLiteral("record.mdb")), path_);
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

void RecordFile::write(const TestSnapshot& test) const {
    Database database;
    database.open(path_, Defaults::databasePassword());
    RecordSet table(database, QStringLiteral("record"));
    RecordWriter::WriteRecord(table, test);
}

TestSnapshot finishedTest(const QString& barcode) {
    TestSnapshot test;
    const char* notes[] = {"",     "华南电器",   "A01",      "电饭煲", "P100", "CFXB40", "L3",
                           "张三", "2012-03-05", "09:05:07", "",       "D77",  "Q8",     "500"};
    for (size_t i = 0; i < test.notes.size(); ++i) {
        test.notes[i] = QString::fromUtf8(notes[i]);
    }
    test.notes[10] = barcode;
    for (TestSlot& slot : test.TestSlots) {
        slot = {0,
                QStringLiteral("*      "),
                QStringLiteral("*       "),
                true,
                QString(),
                QString(),
                QString(),
                QString()};
    }
    test.TestSlots[0] = {1,
                         QStringLiteral("25A    "),
                         QStringLiteral("85mΩ    "),
                         true,
                         QStringLiteral("100mΩ  "),
                         QStringLiteral("25A     "),
                         QStringLiteral("9       "),
                         QStringLiteral("3s  ")};
    test.TestSlots[2] = {3,
                         QStringLiteral("1500V  "),
                         QStringLiteral("18.00mA "),
                         false,
                         QStringLiteral("1500V  "),
                         QStringLiteral("10mA    "),
                         QStringLiteral("0.5mA   "),
                         QStringLiteral("3s  ")};
    return test;
}
