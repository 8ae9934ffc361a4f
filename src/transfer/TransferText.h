#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "records/TestRecord.h"

class RecordSet;
struct TestRecord;

// The text report that carries test records to the remote server: one block of 25 lines per
// record, each block followed by an empty line, in code page 936 with CR LF line ends. The
// builders return the whole content of tmp.wq; writing it is TransferFiles' job.
class TransferText {
public:
    // The test just ended. Raises EncodingFailed for a text that code page 936 cannot hold.
    static QByteArray BuildTransferText(const TestRecord& test);
    // `count` consecutive rows from the current row on; the table is left on the last row used.
    // A row missing before `count` is reached raises NoCurrentRecord.
    static QByteArray BuildPendingTransferText(RecordSet& pending, int count);

    static QByteArray render(const QList<TestRecord>& records);

private:
    static QString block(const TestRecord& record);
    static QString itemLine(const TestRecord::Item& item);
    static QString placeholderLine();
    static QString standardOf(const TestRecord::Item& item);
    static QString shownTime(const QString& stored);
};
