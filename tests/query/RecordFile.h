#pragma once

#include "records/TestRecord.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>

// A record database in a temporary folder, copied from the shipped template, with records added
// through the program's own record set and writer.
class RecordFile {
public:
    // The columns the query looks at; the key tells the records apart in tests.
    struct Record {
        QString mainId;
        QString productName;
        QString productType;
        QString productNo;
        QString barcode;
        QString testDate;
        bool allPass = true;
    };

    RecordFile();

    const QString& path() const { return path_; }
    // Another file in the same folder.
    QString sibling(const QString& name) const { return dir_.filePath(name); }

    void add(const QList<Record>& records) const;
    // As the end of a test stores it.
    void write(const TestRecord& test) const;

private:
    QTemporaryDir dir_;
    QString path_;
};

// A finished test with every information field filled: a ground bond item in slot 0, an empty
// slot 1 and a failed withstand item in slot 2.
TestRecord finishedTest(const QString& barcode);
