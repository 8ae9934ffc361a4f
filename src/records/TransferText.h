#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class RecordSet;
struct TestSnapshot;
struct TransferItem;
struct TransferRecord;

// The text report that carries test records to the remote server: one block of 25 lines per
// record, each block followed by an empty line, in code page 936 with CR LF line ends. The
// builders return the whole content of tmp.wq; writing it is TransferFiles' job.
class TransferText {
public:
    // The test just ended: the header from the pending row that was appended for it (the
    // current row), the items from its slots. Raises the record set's errors, and EncodingFailed
    // for a text that code page 936 cannot hold.
    static QByteArray BuildTransferText(const RecordSet& pending, const TestSnapshot& test);
    // `count` consecutive rows from the current row on; the table is left on the last row used.
    // A row missing before `count` is reached raises NoCurrentRecord.
    static QByteArray BuildPendingTransferText(RecordSet& pending, int count);

    static QByteArray render(const QList<TransferRecord>& records);

private:
    static QString block(const TransferRecord& record);
    static QString itemLine(const TransferItem& item);
    static QString placeholderLine();
    static QString standardOf(const TransferItem& item);
    static QString shownTime(const QString& stored);
};
